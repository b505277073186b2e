#include "formula_list.h"

#include <functional>

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms.h"
#include "main_form.h"
#include "mdi_child.h"

namespace volmar::viewer {
namespace {

// The list view: every press of a mouse button is reported once the view has
// done its own selecting. A press where no item is, leaves nothing selected.
class ListView : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    std::function<void()> onMouseDown;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const bool onItem = indexAt(event->position().toPoint()).isValid();
        QTableWidget::mousePressEvent(event);
        if (!onItem) clearSelection();
        if (onMouseDown) onMouseDown();
    }
};

QString localText(const char* text) { return text ? QString::fromLocal8Bit(text) : QString(); }

}  // namespace

TMDIChild* windowOfRecord(const FractalParams* rec) {
    TMainForm* main = forms().MainForm;
    if (!main || !rec) return nullptr;
    for (TMDIChild* child : main->findChildren<TMDIChild*>())
        if (&child->rec() == rec) return child;
    return nullptr;
}

TForm5::TForm5(QWidget* parent) : ToolWindow(parent, QStringLiteral("Formula Selection")) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolWindow971 = new QToolBar(this);
    ToolWindow971->setMovable(false);
    ToolWindow971->setFloatable(false);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto toggle = [this, &fixed](const QString& caption) {
        auto* b = new QToolButton(this);
        b->setText(caption);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setFont(fixed);
        ToolWindow971->addWidget(b);
        return b;
    };
    FLLButton = toggle(QStringLiteral("FLL"));
    RLLButton = toggle(QStringLiteral("RLL"));
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(FLLButton);
    group->addButton(RLLButton);
    connect(FLLButton, &QToolButton::clicked, this, [this] { FLLButtonClick(); });
    connect(RLLButton, &QToolButton::clicked, this, [this] { RLLButtonClick(); });
    layout->addWidget(ToolWindow971);

    auto* list = new ListView(this);
    ListView1 = list;
    ListView1->setColumnCount(2);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setShowGrid(true);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 4);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->horizontalHeader()->setHighlightSections(false);
    QPalette pal = ListView1->palette();
    pal.setColor(QPalette::Base, QColor(240, 254, 255));
    ListView1->setPalette(pal);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView1, 1);
    list->onMouseDown = [this] { ListView1MouseDown(); };

    PopupMenu1 = new QMenu(this);
    Select1 = PopupMenu1->addAction(QStringLiteral("Draw"));
    connect(Select1, &QAction::triggered, this, [this] { Select1Click(); });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });

    FormCreate();
    resize(352, 345);
}

void TForm5::FormCreate() {
    InitHeader();
    if (!FLLButton->isChecked() && !RLLButton->isChecked()) FLLButton->setChecked(true);
}

void TForm5::InitHeader() {
    ListView1->setHorizontalHeaderLabels({QStringLiteral("Title"), QStringLiteral("Comments")});
    ListView1->setColumnWidth(0, 400);
    ListView1->setColumnWidth(1, 200);
}

void TForm5::forgetRecord(const FractalParams* rec) {
    if (listRecord_ == rec) listRecord_ = nullptr;
}

void TForm5::UpdateListView(FractalParams* rec) {
    listRecord_ = rec;
    ListView1->setRowCount(0);
    if (rec) fillList(rec);
}

void TForm5::fillList(FractalParams* rec) {
    // The texts of the record's own plug-ins, not the engine's: those belong to
    // whichever window loaded or drew last, and may be drawing now.
    const OwnDescriptions own(*rec);
    const bool fll = FLLButton->isChecked();

    ListView1->setRowCount(0);
    ListView1->horizontalHeaderItem(0)->setText(fll ? QStringLiteral("Formula file: ") + localText(rec->formulaFile)
                                                    : QStringLiteral("Render file: ") + localText(rec->renderFile));
    // The engine's count of the records the table holds (a plug-in's own
    // Total may claim more).
    const int total = fll ? rec->formulaTotal : rec->renderTotal;
    ListView1->setRowCount(total > 0 ? total : 0);
    for (int i = 0; i < total; ++i) {
        const QString text =
            QString::number(i) + QStringLiteral(": ") + localText(fll ? own.formula(i) : own.render(i));
        ListView1->setItem(i, 0, new QTableWidgetItem(text));
        ListView1->setItem(i, 1, new QTableWidgetItem(QString()));
    }
    const int current = fll ? rec->formulaIndex : rec->renderIndex;
    if (current >= 0 && current < total) {
        ListView1->selectRow(current);
        ListView1->scrollToItem(ListView1->item(current, 0));
    } else {
        ListView1->clearSelection();
    }
    // The record's descriptions are those of its own entries (a parameter file
    // saved next takes them).
    own.applyTo(*rec);
}

void TForm5::FLLButtonClick() {
    FLLButton->setChecked(true);
    RLLButton->setChecked(false);
    UpdateListView(listRecord_);
}

void TForm5::RLLButtonClick() {
    RLLButton->setChecked(true);
    FLLButton->setChecked(false);
    UpdateListView(listRecord_);
}

int TForm5::selectedRow() const {
    const QList<QTableWidgetItem*> items = ListView1->selectedItems();
    return items.isEmpty() ? -1 : items.constFirst()->row();
}

void TForm5::ListView1MouseDown() { Select1Click(); }

void TForm5::Select1Click() {
    const int row = selectedRow();
    FractalParams* rec = listRecord_;
    TMainForm* main = forms().MainForm;
    if (row < 0 || !rec || !main) return;
    const bool fll = FLLButton->isChecked();
    // The entry belongs to the window the list was filled from, the one its
    // header names: that window draws with it, also while another window is
    // active. Like a draw command of the window itself, its own running render
    // ends first; the record changes only while no render runs.
    TMDIChild* owner = windowOfRecord(rec);
    if (!owner || owner->isClosing()) return;
    if (owner->doc->rendering()) owner->Abort();
    main->whenIdle(this, [this, rec, row, fll] {
        if (listRecord_ != rec) return;
        TMDIChild* window = windowOfRecord(rec);
        if (!window || window->isClosing()) return;
        (fll ? rec->formulaIndex : rec->renderIndex) = row;
        GetDLLDescriptions(rec);
        window->UpdateFractal();
    });
}

}  // namespace volmar::viewer
