// ProgramBuffer, the pane that keeps the program's blocks: the text in order whatever the block
// size, blocks given whole in their place, and a sink fed as blocks come and told of at the end.

#include "programbuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sparkburn {
namespace {

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// What a sink throws when its file is full; finish() must rethrow it as it is.
struct SinkFull : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct BufferCase {
    const char* name;
    std::size_t blockBytes;
    std::vector<std::string> before;  // appended, then cleared away
    std::vector<std::string> lines;
};

LineBlock BlockOf(const std::string& text) {
    LineBlock lines{std::make_unique<char[]>(text.size() + 1), text.size()};
    std::copy(text.begin(), text.end(), lines.text.get());
    return lines;
}

// Whatever the block size, the pieces are the lines in order; a clear() forgets what came
// before it.
TEST(ProgramBuffer, BlocksJoinToTheProgram) {
    const std::vector<std::string> program = LinesOf(
        "G21\nG90\nG92 X0 Y0 Z10\nG1 Z11\nG1 X0.30 Y0.50 F4800\nG1 Z10.000 F100\n"
        "G1 Z10.500 F100\nG1 X0.40 Y0.50 F4800\nG1 Z9.999 F100\nG1 Z10.499 F100\n;Искр: 2\n");
    const BufferCase cases[] = {
        {"one_block", 1 << 20, {}, program},
        {"a_block_per_line", 1, {}, program},
        {"small_blocks", 40, {}, program},
        {"line_longer_than_a_block", 8, {}, {"G1 X1 F60", std::string(50, ';'), "G1 X3"}},
        {"clear_forgets", 16, {"G1 X100 F1", "G1 X0"}, program},
        {"nothing", 16, {}, {}},
    };
    for (const BufferCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramBuffer buffer("\r\n", c.blockBytes);
        for (const std::string& line : c.before) buffer.appendLine(line);
        buffer.clear();
        std::string expected;
        for (const std::string& line : c.lines) {
            buffer.appendLine(line);
            expected += line + "\r\n";
        }
        std::string joined;
        for (const std::string_view piece : buffer.pieces()) joined += piece;
        EXPECT_EQ(joined, expected);
    }
}

// Blocks given whole stay in place among the lines, with the buffer's line end.
TEST(ProgramBuffer, BlocksGivenWholeKeepTheirPlace) {
    for (const std::string lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(lineEnd.size());
        ProgramBuffer buffer(lineEnd, 16);
        EXPECT_EQ(buffer.lineEnd(), lineEnd);
        const auto block = [&](const std::string& text) {
            LineBlock lines{std::make_unique<char[]>(text.size() + 1), text.size()};
            std::copy(text.begin(), text.end(), lines.text.get());
            buffer.appendLines(std::move(lines));
        };
        buffer.appendLine("G21");
        block("G1 X0.30 Y0.50 F4800" + lineEnd + "G1 Z10.000 F100" + lineEnd);
        block("");
        buffer.appendLine("G1 Z10.500 F100");
        block("G1 X0.40 Y0.50 F4800" + lineEnd);
        buffer.appendLine(";Искр: 2");
        std::string joined;
        for (const std::string_view piece : buffer.pieces()) joined += piece;
        EXPECT_EQ(joined, "G21" + lineEnd + "G1 X0.30 Y0.50 F4800" + lineEnd + "G1 Z10.000 F100" +
                              lineEnd + "G1 Z10.500 F100" + lineEnd + "G1 X0.40 Y0.50 F4800" +
                              lineEnd + ";Искр: 2" + lineEnd);
    }
}

// With a sink, the lines given one by one wait for the first block, each block goes on at
// once behind them, and finish() passes on the rest.
TEST(ProgramBuffer, ASinkGetsTheProgramInOrderAsBlocksCome) {
    std::string written;
    ProgramBuffer buffer("\n", 16, [&](std::string_view text) { written += text; });
    EXPECT_EQ(buffer.blocks(), PaneBlocks::PassedOn);
    buffer.clear();
    buffer.appendLine("G21");
    buffer.appendLine("G90");
    EXPECT_EQ(written, "");  // a run may still stop before its program
    buffer.appendLines(BlockOf("G1 X0.30 Y0.50 F4800\n"));
    EXPECT_EQ(written, "G21\nG90\nG1 X0.30 Y0.50 F4800\n");
    EXPECT_TRUE(buffer.pieces().empty());
    buffer.appendLine(";Искр: 1");
    buffer.finish();
    EXPECT_EQ(written, "G21\nG90\nG1 X0.30 Y0.50 F4800\n;Искр: 1\n");
    EXPECT_THROW(buffer.clear(), std::logic_error);
}

// A sink that fails once gets nothing more; finish() tells its failure.
TEST(ProgramBuffer, ASinkThatFailsIsToldAtTheEnd) {
    std::string written;
    bool full = false;
    ProgramBuffer buffer("\n", 16, [&](std::string_view text) {
        if (full) throw SinkFull("Cannot write to standard output. No space left on device");
        written += text;
        full = true;
    });
    buffer.appendLines(BlockOf("G21\n"));
    buffer.appendLines(BlockOf("G90\n"));
    full = false;
    buffer.appendLines(BlockOf("G1 Z11\n"));
    buffer.appendLine(";Искр: 0");
    EXPECT_EQ(written, "G21\n");
    try {
        buffer.finish();
        ADD_FAILURE() << "no failure";
    } catch (const SinkFull& e) {
        EXPECT_STREQ(e.what(), "Cannot write to standard output. No space left on device");
    }
    EXPECT_TRUE(buffer.pieces().empty());
}

}  // namespace
}  // namespace sparkburn
