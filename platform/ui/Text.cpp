/*
 * Measures a label's unwrapped size with the current UiSystem's fonts and leaves painting to
 * UiPainter.
 */
#include "platform/ui/Text.h"

#include "platform/ui/UiPainter.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>

namespace lap::ui {

Text::Text() { raycastTarget = false; }

float Text::preferredWidth() const {
    UiSystem* ui = UiSystem::Find();
    if (ui == nullptr || text.empty()) return 0.0f;
    const int px = std::max(fontSize, 1);
    float widest = 0.0f;
    size_t start = 0;
    // With <= a trailing newline still gives a last, empty line: for "ab\n" (size 3) the second
    // pass starts at 3, then start becomes 4 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (upperCase) {
            std::string up(line);
            // Bytes of multi-byte UTF-8 characters lie outside a..z, so they pass unchanged.
            for (char& c : up)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            widest = std::max(widest, ui->fonts().MeasureLine(face, px, up, tracking));
        } else {
            widest = std::max(widest, ui->fonts().MeasureLine(face, px, line, tracking));
        }
        start = end + 1;
    }
    return widest;
}

float Text::preferredHeight() const {
    UiSystem* ui = UiSystem::Find();
    if (ui == nullptr || text.empty()) return 0.0f;
    const FontMetrics fm = ui->fonts().Metrics(face, std::max(fontSize, 1));
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // Line spacing counts only between lines: "a\nb" adds one lineHeight * lineSpacing, a single
    // line none.
    return fm.ascender + fm.descender + fm.lineHeight * lineSpacing * static_cast<float>(lines - 1);
}

void Text::Paint(UiPainter& painter) const { painter.PaintText(*this); }

}  // namespace lap::ui
