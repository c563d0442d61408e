/*
 * Sizes and zeroes a plane's words.
 */
#include "blackplane.h"

namespace sparkburn {

// m_wordsPerRow must stay declared before m_words, whose size uses it.
BlackPlane::BlackPlane(int width, int height)
    : m_width(width),
      m_height(height),
      m_wordsPerRow(wordsPerRow(width)),
      m_words(m_wordsPerRow * static_cast<std::size_t>(height), 0) {}

}  // namespace sparkburn
