#include "tform1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

#include "availablememory.h"
#include "errorreporter.h"
#include "eventpump.h"
#include "filechooser.h"
#include "memopane.h"
#include "menubarkey.h"
#include "picturefile.h"
#include "picturepainting.h"
#include "pictureview.h"
#include "planepicture.h"
#include "preffile.h"
#include "processingrun.h"
#include "programmemo.h"
#include "rastercanvas.h"
#include "tabcontrol.h"
#include "testpattern.h"
#include "windowports.h"

namespace sparkburn {
namespace {

// Designed client area, pixels.
constexpr int kClientWidth = 627;
constexpr int kClientHeight = 503;
constexpr int kMemoWidth = 185;
constexpr int kSplitterWidth = 3;
constexpr int kPanelHeight = 29;

const QString kSourceTab = QStringLiteral("Исходное");
const QString kPreviewTab = QStringLiteral("G-код");

// Tahoma 8 pt where the machine has it, otherwise the sans face nearest to it in width, so the
// labels fit the 67 pixels the strip gives them.
QFont WindowFont() {
    const QStringList candidates = {
        QStringLiteral("Tahoma"),          QStringLiteral("Arial"),
        QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("Noto Sans"),       QStringLiteral("DejaVu Sans")};
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    for (const QString& family : candidates) {
        if (QFontDatabase::hasFamily(family)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPointSize(8);
    return font;
}

// Ctrl+A, and not with Shift, Alt, AltGr or the logo key. Under the Russian layout the A key
// reports Ф; it is still the operator's Ctrl+A.
bool IsSelectAllKey(const QKeyEvent& key) {
    constexpr int kCyrillicEf = 0x0424;
    const bool aKey = key.key() == Qt::Key_A || key.key() == kCyrillicEf;
    return aKey && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

QAction* MakeAction(QObject* list, const QString& name, const QString& caption) {
    auto* action = new QAction(caption, list);
    action->setObjectName(name);
    return action;
}

QLineEdit* MakeField(QWidget* panel, const QString& name, const QRect& geometry,
                     const QString& text) {
    auto* field = new QLineEdit(text, panel);
    field->setObjectName(name);
    field->setGeometry(geometry);
    return field;
}

void MakeLabel(QWidget* panel, const QString& name, const QPoint& at, const QString& text) {
    auto* label = new QLabel(text, panel);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
}

// The arrow with the spinner while it lives.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

TForm1::TForm1(FormServices services)
    : m_prefPath(services.prefPath.isEmpty() ? DefaultPrefPath() : services.prefPath),
      m_reporter(services.reporter),
      m_chooser(services.chooser) {
    if (!m_reporter) {
        m_ownReporter = std::make_unique<MessageBoxReporter>(this);
        m_reporter = m_ownReporter.get();
    }
    if (!m_chooser) {
        m_ownChooser = std::make_unique<PictureFileChooser>(this);
        m_chooser = m_ownChooser.get();
    }
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Попробуем прожечь плату"));
    setFont(WindowFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);

    createActions();
    createMenu();
    m_menuBarKey = new MenuBarKey(*this);  // F10, owned by the window
    createClientArea();
    setKeyboardOrder();
    connectHandlers();
    m_pane = std::make_unique<MemoPane>(*Memo1);

    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    move(0, 0);
    Button1->setFocus();
    qApp->installEventFilter(this);
    report(&TForm1::FormCreate);
}

TForm1::~TForm1() { qApp->removeEventFilter(this); }

void TForm1::createActions() {
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    Action_Open_Image = MakeAction(ActionList1, QStringLiteral("Action_Open_Image"),
                                   QStringLiteral("Открыть изображение"));
    Action_Make =
        MakeAction(ActionList1, QStringLiteral("Action_Make"), QStringLiteral("Обработать"));
    Action_PrefSave = MakeAction(ActionList1, QStringLiteral("Action_PrefSave"),
                                 QStringLiteral("Action_PrefSave"));
    Action_PrefLoad = MakeAction(ActionList1, QStringLiteral("Action_PrefLoad"),
                                 QStringLiteral("Action_PrefLoad"));
    Action_SelectAll = MakeAction(ActionList1, QStringLiteral("Action_SelectAll"),
                                  QStringLiteral("Action_SelectAll"));
    // The shortcut is the action's, but it is dispatched by eventFilter(): the action belongs
    // to no widget, so Qt's shortcut map never fires it a second time.
    Action_SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
}

void TForm1::createMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QAction* open = MainMenu1->addAction(Action_Open_Image->text());
    open->setObjectName(QStringLiteral("N1"));
    connect(open, &QAction::triggered, Action_Open_Image, &QAction::trigger);
    QAction* make = MainMenu1->addAction(Action_Make->text());
    make->setObjectName(QStringLiteral("N2"));
    connect(make, &QAction::triggered, Action_Make, &QAction::trigger);
}

void TForm1::createClientArea() {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    // Created first, so everything after it stacks on top: the tab area covers it and it is
    // never drawn, yet it is first in the keyboard order and takes Space and Enter.
    Button1 = new QPushButton(QStringLiteral("Button1"), client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(293, 128, 75, 25);
    Button1->setAutoDefault(true);  // outside a dialog a push button ignores Enter otherwise

    Splitter1 = new QSplitter(Qt::Horizontal, client);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(kSplitterWidth);
    Splitter1->setChildrenCollapsible(false);

    TabControl1 = new TabControl(Splitter1);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->bar().addTab(kSourceTab);
    TabControl1->bar().addTab(kPreviewTab);
    Image1 = new PictureView;
    Image1->setObjectName(QStringLiteral("Image1"));
    TabControl1->addToDisplayArea(Image1);
    Image2 = new PictureView;
    Image2->setObjectName(QStringLiteral("Image2"));
    TabControl1->addToDisplayArea(Image2);
    Image2->hide();

    Memo1 = new ProgramMemo(Splitter1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({kClientWidth - kSplitterWidth - kMemoWidth, kMemoWidth});

    Panel1 = createPanel(client);

    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Panel1);
}

QFrame* TForm1::createPanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedHeight(kPanelHeight);
    MakeLabel(panel, QStringLiteral("Label1"), {4, 6}, QStringLiteral("Разрешение"));
    Edit_resolution = MakeField(panel, QStringLiteral("Edit_resolution"), {71, 2, 26, 21}, "7");
    MakeLabel(panel, QStringLiteral("Label2"), {111, 6}, QStringLiteral("Подгорание"));
    Edit_burn = MakeField(panel, QStringLiteral("Edit_burn"), {178, 2, 31, 21}, "300");
    MakeLabel(panel, QStringLiteral("Label3"), {224, 6}, QStringLiteral("Пятно"));
    Edit_Spot = MakeField(panel, QStringLiteral("Edit_Spot"), {261, 2, 28, 21}, "600");
    MakeLabel(panel, QStringLiteral("Label4"), {304, 6}, QStringLiteral("Разрежение"));
    Edit_Density = MakeField(panel, QStringLiteral("Edit_Density"), {371, 2, 22, 21}, "3");
    // the window is never narrower than the strip: every label and field stays whole
    panel->setMinimumWidth(panel->childrenRect().right() + 1 + panel->childrenRect().left());
    return panel;
}

void TForm1::setKeyboardOrder() {
    // Closed into a ring, so Tab from the last field comes back to Button1.
    QWidget* const order[] = {Button1,   Memo1,     TabControl1,  Edit_resolution,
                              Edit_burn, Edit_Spot, Edit_Density, Button1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void TForm1::connectHandlers() {
    connect(Action_Open_Image, &QAction::triggered, this,
            [this] { report(&TForm1::Action_Open_ImageExecute); });
    connect(Action_Make, &QAction::triggered, this, [this] {
        report(&TForm1::Action_MakeExecute);
        finishPendingClose();
    });
    connect(Action_PrefLoad, &QAction::triggered, this,
            [this] { report(&TForm1::Action_PrefLoadExecute); });
    connect(Action_PrefSave, &QAction::triggered, this,
            [this] { report(&TForm1::Action_PrefSaveExecute); });
    connect(Action_SelectAll, &QAction::triggered, this,
            [this] { report(&TForm1::Action_SelectAllExecute); });
    connect(Image1, &PictureView::clicked, this, [this] { report(&TForm1::Image1Click); });
    connect(&TabControl1->bar(), &QTabBar::currentChanged, this,
            [this] { report(&TForm1::TabControl1Change); });
    connect(Button1, &QPushButton::clicked, this, [this] { report(&TForm1::Button1Click); });
}

bool TForm1::report(void (TForm1::*handler)()) {
    return RunReported(*m_reporter, [this, handler] { (this->*handler)(); });
}

void TForm1::FormCreate() { Action_PrefLoadExecute(); }

void TForm1::FormClose() { Action_PrefSaveExecute(); }

void TForm1::closeEvent(QCloseEvent* event) {
    if (m_closeSaved) {
        event->accept();
        return;
    }
    if (!report(&TForm1::FormClose)) {
        event->ignore();  // the settings could not be saved: the window stays
        return;
    }
    if (m_processing) {
        // The run holds the window's widgets; they stay until it returns.
        m_closeAfterRun = true;
        m_closeSaved = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::finishPendingClose() {
    if (m_closeAfterRun && !m_processing) {
        m_closeAfterRun = false;
        close();
    }
}

void TForm1::Action_PrefLoadExecute() {
    const PrefFields read = LoadPrefs(m_prefPath);
    Edit_resolution->setText(read.resolution);
    Edit_Spot->setText(read.spot);
    Edit_burn->setText(read.burn);
}

void TForm1::Action_PrefSaveExecute() {
    SavePrefs(m_prefPath, {Edit_resolution->text(), Edit_Spot->text(), Edit_burn->text()});
}

void TForm1::Action_Open_ImageExecute() {
    const QPointer<QWidget> before = m_menuBarKey->focusBeforeBar();
    const std::optional<QString> path = m_chooser->chooseFile();
    // The closing dialog gives the keyboard to the window's focus widget, which is the menu bar
    // when the command came from it: it goes back where it was before the command.
    if (before && isVisible()) {
        activateWindow();
        before->setFocus(Qt::OtherFocusReason);
    }
    if (path) loadSourcePicture(*path);
}

void TForm1::loadSourcePicture(const QString& path) {
    Image1->setPicture(LoadPictureFile(path));  // a failed load throws before anything changes
}

void TForm1::openPicture(const QString& path) {
    RunReported(*m_reporter, [this, &path] { loadSourcePicture(path); });
}

Picture& TForm1::sourcePicture() {
    if (!Image1->hasPicture()) {
        const QSize size = Image1->pixelSize();
        Image1->setPicture(WhitePicture(size.width(), size.height()));
    }
    return Image1->picture();
}

Picture TForm1::currentSource() const {
    return Image1->hasPicture() ? Image1->picture() : WhitePicture(0, 0);
}

Picture& TForm1::previewPicture() {
    // Made at the first run with the view's size at that moment; it keeps that size.
    if (!Image2->hasPicture()) {
        const QSize size = Image2->pixelSize();
        Image2->setPicture(WhitePicture(size.width(), size.height()));
    }
    return Image2->picture();
}

void TForm1::Action_MakeExecute() {
    if (m_processing) return;  // a second Process request while a run pumps events is refused
    const QScopedValueRollback<bool> busy(m_processing, true);

    // The run reads its own copy: a picture opened or painted meanwhile does not disturb it.
    const PlanePicture source(currentSource());
    RasterCanvas preview(previewPicture().image);
    WindowFields fields(*Edit_resolution, *Edit_burn, *Edit_Spot, *Edit_Density);
    WindowTabs tabs(TabControl1->bar(), [this] { TabControl1Change(); });
    WindowEventPump events([this] {
        m_pane->show();
        Image2->update();
    });
    // The window takes commands at the run's pauses: busy, yet usable.
    const BusyCursor busyCursor;
    const RunPorts ports{fields, tabs, source, {preview, *m_pane, events}};
    RunPlan plan;  // the window's run: drawn, pausing for its events, on this thread alone
    plan.memoryLimit = AvailableMemoryBytes();
    WriteThenShow(*m_pane, [&] { RunProcessing(ports, plan); });
    Image2->update();
}

void TForm1::Image1Click() {
    const QPoint at = Image1->pixelAt(Image1->mapFromGlobal(QCursor::pos()));
    PaintSquare(sourcePicture(), at.x(), at.y());
    Image1->update();
}

void TForm1::TabControl1Change() {
    const QTabBar& bar = TabControl1->bar();
    const QString selected = bar.tabText(bar.currentIndex());
    Image1->setVisible(selected == kSourceTab);
    Image2->setVisible(selected == kPreviewTab);
}

void TForm1::Action_SelectAllExecute() {
    if (focusWidget() == Memo1) Memo1->selectAll();
}

void TForm1::Button1Click() {
    const QSize view = Image1->pixelSize();
    // Reading a pixel of an empty view first gives it its white picture; with no position to
    // visit nothing is read, and the view stays empty.
    const bool readsPixels = view.width() / 10 > 0 && view.height() / 10 > 0;
    const PlanePicture source(readsPixels ? sourcePicture() : currentSource());
    WriteThenShow(*m_pane, [&] { WriteTestPattern(view.width(), view.height(), source, *m_pane); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+A is examined before the focused control sees it: it always runs Action_SelectAll
    // and goes no further. Accepting the override keeps other shortcuts from taking it.
    const bool key = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (key && watched->isWidgetType() && IsSelectAllKey(*static_cast<QKeyEvent*>(event))) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == this || isAncestorOf(widget)) {
            event->accept();
            if (event->type() == QEvent::KeyPress) Action_SelectAll->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace sparkburn
