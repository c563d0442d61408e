/*
 * Supplies the ports' out-of-line code: stage names, the default splitting of a block into single
 * appendLine() calls, and the dialect used when a run gives none.
 */
#include "runports.h"

#include "programdialect.h"

namespace sparkburn {

const char* RunStageName(RunStage stage) {
    switch (stage) {
        case RunStage::Sampling:
            return "Sampling";
        case RunStage::Thinning:
            return "Thinning";
        case RunStage::Emission:
            return "Emission";
        case RunStage::Planning:
            return "Planning";
    }
    return "";
}

void OutputPane::appendLines(LineBlock block) {
    const std::string_view text(block.text.get(), block.size);
    const std::string_view end = lineEnd();
    // With "\n" as line end, "a\nb\n" gives "a" and "b" and no empty third line; a tail without a
    // line end is still appended.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t found = text.find(end, at);
        const std::size_t stop = found == std::string_view::npos ? text.size() : found;
        appendLine(text.substr(at, stop - at));
        at = stop + end.size();
    }
}

const ProgramDialect& RunOutputs::programDialect() const {
    // Built on the first call and shared afterwards, so the returned reference outlives any
    // RunOutputs.
    static const ProgramDialect window;
    return dialect ? *dialect : window;
}

}  // namespace sparkburn
