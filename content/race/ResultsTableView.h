#pragma once
// ResultsTableView: the results panel's table. The race controller writes each result as one
// text ("Your Time: 01:05.43", "Total Prize : $300"); this view shows every such line as a row
// of the table, its name in the caption column on the left and its value on the right, so the
// numbers line up. The controller's own labels stay hidden and keep their texts. Display only:
// it reads the labels and writes the row texts when a label changed. Main thread only.
#include "platform/scene/Behaviour.h"
#include "platform/scene/Object.h"

#include <string>
#include <string_view>
#include <vector>

namespace lap::ui {
class Text;
}

namespace lap::content {

class ResultsTableView final : public Behaviour {
public:
    struct Row {
        Ref<ui::Text> source;   // the race controller's label
        Ref<ui::Text> caption;  // left column
        Ref<ui::Text> value;    // right column
        std::string shown;      // the source text the row shows
    };
    std::vector<Row> rows;

    // "Name : value" -> {"Name", "value"}; a text without a colon is all value.
    static std::pair<std::string_view, std::string_view> Split(std::string_view line);

    void LateUpdate() override;
};

}  // namespace lap::content
