#include "runports.h"

namespace sparkburn {

const char* RunStageName(RunStage stage) {
    switch (stage) {
        case RunStage::Sampling:
            return "Sampling";
        case RunStage::Thinning:
            return "Thinning";
        case RunStage::Emission:
            return "Emission";
    }
    return "";
}

}  // namespace sparkburn
