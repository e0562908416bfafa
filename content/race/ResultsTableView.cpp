/*
 * Polls the source labels in LateUpdate and rewrites a row's cells only when its label differs
 * from the text last shown.
 */
#include "content/race/ResultsTableView.h"

#include "platform/ui/Text.h"

namespace lap::content {

namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
}  // namespace

std::pair<std::string_view, std::string_view> ResultsTableView::Split(std::string_view line) {
    // The name ends at the first colon followed by a space; a clock's colon ("01:05.43") sits
    // between digits.
    const size_t at = line.find(": ");
    if (at == std::string_view::npos) return {{}, trim(line)};
    // "Total Prize : $300" splits at the colon into "Total Prize " and " $300"; trimming removes
    // the spaces left on both sides.
    return {trim(line.substr(0, at)), trim(line.substr(at + 1))};
}

void ResultsTableView::LateUpdate() {
    for (Row& r : rows) {
        const ui::Text* src = r.source.get();
        if (src == nullptr || src->text == r.shown) continue;
        r.shown = src->text;
        // Both views point into r.shown, so it must stay unchanged until the cells are assigned.
        const auto [name, value] = Split(r.shown);
        if (ui::Text* c = r.caption.get(); c != nullptr && !name.empty()) c->text.assign(name);
        if (ui::Text* v = r.value.get()) v->text.assign(value.empty() ? std::string_view("\u2014") : value);
    }
}

}  // namespace lap::content
