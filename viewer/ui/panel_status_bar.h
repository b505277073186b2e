// A status bar of fixed panels: each panel keeps its width and they stand side
// by side from the left edge; a window narrower than the panels cuts them off
// at its edge instead of squeezing them over one another.
#pragma once

#include <initializer_list>

#include <QList>
#include <QStatusBar>

class QLabel;

namespace volmar::viewer {

class PanelStatusBar : public QStatusBar {
    Q_OBJECT
public:
    PanelStatusBar(QWidget* parent, std::initializer_list<int> widths);

    QLabel* panel(int index) const { return panels_.at(index); }
    int panelCount() const { return static_cast<int>(panels_.size()); }

    // As high as one line of text; no width of its own, so that the bar never
    // makes its window wider.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placePanels();

    QList<QLabel*> panels_;
};

}  // namespace volmar::viewer
