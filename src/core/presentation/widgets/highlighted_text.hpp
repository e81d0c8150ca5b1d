#pragma once

// HighlightedText: a label whose matches of a search query are drawn bold on
// the primary-container colour (artist and setlist lists). Cut with an
// ellipsis after `maxLines`. Main thread only.

#include <gtkmm/label.h>

#include <string>

namespace bramet {

class HighlightedText : public Gtk::Label {
public:
    explicit HighlightedText(int maxLines = 1);
    void show(const std::string& text, const std::string& query);

protected:
    void on_style_updated() override;

private:
    void apply();
    std::string _text;
    std::string _query;
};

}  // namespace bramet
