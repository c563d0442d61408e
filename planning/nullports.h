#pragma once
// The parts of a run that keep nothing, for runs whose preview, pauses or program nobody looks
// at: the command line without --preview, the benchmarks and the tests.

#include <cstddef>
#include <string_view>

#include "runports.h"

namespace sparkburn {

// Keeps nothing: a run that has it plans no drawing (RunPlan::preview, RunPlan::discs).
class NullCanvas final : public PreviewCanvas {
public:
    void setBrush(Rgb) override {}
    void fillRect(int, int, int, int) override {}
    void setPixel(int, int, Rgb) override {}
    void ellipse(int, int, int, int) override {}
};

// No window: a run that has it plans none (RunPlan::window).
class NoEvents final : public EventPump {
public:
    void processEvents() override {}
};

// Counts what it is given and keeps nothing: a run measured without the program's string.
class DiscardPane final : public OutputPane {
public:
    void clear() override {
        m_lines = 0;
        m_bytes = 0;
    }
    void appendLine(std::string_view line) override {
        ++m_lines;
        m_bytes += line.size();
    }
    std::size_t lines() const { return m_lines; }
    std::size_t bytes() const { return m_bytes; }

private:
    std::size_t m_lines = 0;
    std::size_t m_bytes = 0;
};

}  // namespace sparkburn
