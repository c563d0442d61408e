#include "runports.h"

#include "workers.h"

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

Workers* RunOutputs::parallel() const {
    return workers != nullptr && workers->jobs() > 1 && events.idle() ? workers : nullptr;
}

}  // namespace sparkburn
