/*
 * Keeps one program-wide list of TextMesh components, appended to on enable and erased from on
 * disable, so it holds raw pointers.
 */
#include "platform/ui/TextMesh.h"

#include <algorithm>

namespace lap::ui {

namespace {
std::vector<TextMesh*>& registry() {
    static std::vector<TextMesh*> all;
    return all;
}
}  // namespace

const std::vector<TextMesh*>& TextMesh::all() { return registry(); }
void TextMesh::OnEnable() { registry().push_back(this); }
void TextMesh::OnDisable() { std::erase(registry(), this); }

}  // namespace lap::ui
