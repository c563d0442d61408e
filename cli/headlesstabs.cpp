/*
 * Maps a tab's exact caption to its index, -1 for other text.
 */
#include "headlesstabs.h"

namespace sparkburn {

int HeadlessTabs::indexOfTab(const std::string& text) const {
    if (text == "Исходное") {
        return 0;
    }
    if (text == "G-код") {
        return 1;
    }
    return -1;
}

}  // namespace sparkburn
