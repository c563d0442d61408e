#pragma once
// Small in-memory fakes of the run's ports (runports.h) for tests of the planning core and
// of its callers. Each fake keeps its state in public members so a test can set it up and read
// it back directly. Fakes that take a CallLog* append one short text per call to it, so a test
// can check the order of side effects across several objects; pass nullptr to log nothing.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runports.h"

namespace sparkburn::fake {

using CallLog = std::vector<std::string>;

inline const char* FieldName(ParameterField field) {
    switch (field) {
        case ParameterField::Resolution:
            return "Resolution";
        case ParameterField::Burn:
            return "Burn";
        case ParameterField::Spot:
            return "Spot";
        case ParameterField::Density:
            return "Density";
    }
    return "?";
}

// The four parameter fields. Logs "get <Field>" and "set <Field> <text>".
class Fields final : public ParameterFields {
public:
    explicit Fields(CallLog* log = nullptr) : log(log) {}
    Fields(std::string resolution, std::string burn, std::string spot, std::string density,
           CallLog* log = nullptr)
        : texts{{ParameterField::Resolution, std::move(resolution)},
                {ParameterField::Burn, std::move(burn)},
                {ParameterField::Spot, std::move(spot)},
                {ParameterField::Density, std::move(density)}},
          log(log) {}

    std::string text(ParameterField field) const override {
        if (log) log->push_back(std::string("get ") + FieldName(field));
        const auto found = texts.find(field);
        return found == texts.end() ? std::string() : found->second;
    }
    void setText(ParameterField field, const std::string& text) override {
        if (log) log->push_back(std::string("set ") + FieldName(field) + " " + text);
        texts[field] = text;
    }

    std::map<ParameterField, std::string> texts;
    CallLog* log = nullptr;
};

// A picture over a row-major vector of 0xRRGGBB colours, white unless painted. With
// notBitmap set, blackRow() throws the toolkit's message, as an icon or a metafile does.
// rowReads counts the calls of blackRow(). A row is read from the pixels at every call, so a
// test may paint between reads; rows handed out stay valid while the picture lives.
class Picture final : public SourcePicture {
public:
    Picture(int width, int height, Rgb fill = kWhite)
        : pixels(static_cast<std::size_t>(width) * height, fill),
          m_width(width),
          m_height(height) {}

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    const std::uint64_t* blackRow(int y) const override {
        const std::lock_guard<std::mutex> lock(m_rows.mutex);
        ++rowReads;
        if (notBitmap) throw std::runtime_error("Can only modify an image if it contains a bitmap");
        if (y < 0 || y >= m_height) throw std::out_of_range("row outside the picture");
        std::vector<std::uint64_t> bits((static_cast<std::size_t>(m_width) + 63) / 64, 0);
        for (int x = 0; x < m_width; ++x)
            if ((pixels[static_cast<std::size_t>(y) * m_width + x] & 0xFFFFFFu) == 0)
                bits[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
        m_rows.read.push_back(std::move(bits));
        return m_rows.read.back().data();
    }

    Rgb& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * m_width + x]; }
    // Paints [left, right) x [top, bottom), clipped to the picture.
    void paint(int left, int top, int right, int bottom, Rgb colour) {
        for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, m_width); ++x) at(x, y) = colour;
    }

    std::vector<Rgb> pixels;
    bool notBitmap = false;
    mutable int rowReads = 0;

private:
    // The rows handed out so far; a copy of the picture starts with none.
    struct ReadRows {
        ReadRows() = default;
        ReadRows(const ReadRows&) {}
        ReadRows& operator=(const ReadRows&) { return *this; }
        std::mutex mutex;
        std::deque<std::vector<std::uint64_t>> read;
    };

    int m_width;
    int m_height;
    mutable ReadRows m_rows;
};

// A canvas over a real raster (white at first) that clips like the preview does. Logs
// "brush RRGGBB", "fill l t r b" and "ellipse l t r b"; setPixel is logged as
// "pixel x y RRGGBB" only with logPixels set, since runs set very many pixels. The ellipse
// is rasterised simply (pixel centres inside the inscribed ellipse, in the brush colour): tests
// check its box, not its outline.
class Canvas final : public PreviewCanvas {
public:
    Canvas(int width, int height, CallLog* log = nullptr)
        : raster(static_cast<std::size_t>(width) * height, kWhite),
          log(log),
          m_width(width),
          m_height(height) {}

    void setBrush(Rgb colour) override {
        brush = colour;
        if (log) log->push_back("brush " + hex(colour));
    }
    void fillRect(int left, int top, int right, int bottom) override {
        if (log) log->push_back("fill " + box(left, top, right, bottom));
        for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, m_width); ++x) put(x, y, brush);
    }
    void setPixel(int x, int y, Rgb colour) override {
        if (log && logPixels)
            log->push_back("pixel " + std::to_string(x) + " " + std::to_string(y) + " " +
                           hex(colour));
        if (x >= 0 && x < m_width && y >= 0 && y < m_height) put(x, y, colour);
    }
    void ellipse(int left, int top, int right, int bottom) override {
        ellipses.push_back({left, top, right, bottom});
        if (log) log->push_back("ellipse " + box(left, top, right, bottom));
        const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
        const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
        if (rx <= 0 || ry <= 0) return;
        for (int y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, m_width); ++x) {
                const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) put(x, y, brush);
            }
    }

    Rgb at(int x, int y) const { return raster[static_cast<std::size_t>(y) * m_width + x]; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    static std::string hex(Rgb colour) {
        static const char digits[] = "0123456789ABCDEF";
        std::string text(6, '0');
        for (int i = 5; i >= 0; --i, colour >>= 4) text[i] = digits[colour & 0xF];
        return text;
    }

    struct Box {
        int left, top, right, bottom;
        bool operator==(const Box&) const = default;
    };

    std::vector<Rgb> raster;
    std::vector<Box> ellipses;
    Rgb brush = kWhite;
    CallLog* log = nullptr;
    bool logPixels = false;

private:
    static std::string box(int l, int t, int r, int b) {
        return std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " +
               std::to_string(b);
    }
    void put(int x, int y, Rgb colour) {
        raster[static_cast<std::size_t>(y) * m_width + x] = colour;
    }

    int m_width;
    int m_height;
};

// The output pane as a vector of lines. Logs "clear" and "line <text>".
class Pane final : public OutputPane {
public:
    explicit Pane(CallLog* log = nullptr) : log(log) {}
    void clear() override {
        lines.clear();
        if (log) log->push_back("clear");
    }
    void appendLine(std::string_view line) override {
        lines.emplace_back(line);
        if (log) log->push_back("line " + std::string(line));
    }

    std::vector<std::string> lines;
    CallLog* log = nullptr;
};

// A tab control holding the given tab texts. Logs "select <index>" and "show selected".
class Tabs final : public TabSelection {
public:
    explicit Tabs(std::vector<std::string> texts, CallLog* log = nullptr)
        : texts(std::move(texts)), log(log) {}
    int indexOfTab(const std::string& text) const override {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) return static_cast<int>(i);
        return -1;
    }
    void setSelectedIndex(int index) override {
        selected = index;
        if (log) log->push_back("select " + std::to_string(index));
    }
    void showSelectedTab() override {
        ++shows;
        if (log) log->push_back("show selected");
    }

    std::vector<std::string> texts;
    int selected = -1;
    int shows = 0;
    CallLog* log = nullptr;
};

// Counts processEvents calls; logs "events" only with logCalls set (runs pump very often).
class Pump final : public EventPump {
public:
    explicit Pump(CallLog* log = nullptr) : log(log) {}
    void processEvents() override {
        ++calls;
        if (log && logCalls) log->push_back("events");
    }

    long long calls = 0;
    CallLog* log = nullptr;
    bool logCalls = false;
};

}  // namespace sparkburn::fake
