#pragma once
// The main window Form1: the source and preview views on two tabs, the program pane on the
// right, the four parameter fields along the bottom, and the commands as handlers.
//
// Handlers throw on failure, as the commands' own code does; every connection to a handler
// runs it through the error reporter, which shows the message, and the window goes on.

#include <QMainWindow>
#include <QString>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QSplitter;

namespace sparkburn {

class ErrorReporter;
class FileChooser;
class MemoPane;
class MenuBarKey;
class PictureView;
class ProgramMemo;
class TabControl;
struct Picture;

// What the window gets from outside; tests inject all three.
struct FormServices {
    QString prefPath;                   // empty: pref.ini beside the executable
    ErrorReporter* reporter = nullptr;  // null: the error message box
    FileChooser* chooser = nullptr;     // null: the open-picture dialog
};

class TForm1 final : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(FormServices services = {});
    ~TForm1() override;

    bool isProcessing() const { return m_processing; }
    // Opens the picture at `path` as "Открыть изображение" opens the file the operator
    // confirms; a failure goes to the reporter and the picture shown before stays. For the
    // file named on the command line.
    void openPicture(const QString& path);

    void FormCreate();
    void FormClose();
    void Action_Open_ImageExecute();
    void Action_MakeExecute();
    void Action_PrefLoadExecute();
    void Action_PrefSaveExecute();
    void Action_SelectAllExecute();
    void Image1Click();
    void TabControl1Change();
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenu();
    void createClientArea();
    QFrame* createPanel(QWidget* parent);
    void setKeyboardOrder();
    void connectHandlers();
    // Runs a handler as the event loop would: a failure goes to the reporter.
    bool report(void (TForm1::*handler)());
    void finishPendingClose();
    void loadSourcePicture(const QString& path);
    // The source picture, first made white at the view's size when the view has none.
    Picture& sourcePicture();
    Picture currentSource() const;
    Picture& previewPicture();

    QString m_prefPath;
    std::unique_ptr<ErrorReporter> m_ownReporter;
    std::unique_ptr<FileChooser> m_ownChooser;
    ErrorReporter* m_reporter;
    FileChooser* m_chooser;

    // Components, owned by their Qt parents.
    QSplitter* Splitter1 = nullptr;
    QPushButton* Button1 = nullptr;
    ProgramMemo* Memo1 = nullptr;
    TabControl* TabControl1 = nullptr;
    PictureView* Image1 = nullptr;
    PictureView* Image2 = nullptr;
    QFrame* Panel1 = nullptr;
    QLineEdit* Edit_resolution = nullptr;
    QLineEdit* Edit_burn = nullptr;
    QLineEdit* Edit_Spot = nullptr;
    QLineEdit* Edit_Density = nullptr;
    QObject* ActionList1 = nullptr;
    QAction* Action_Open_Image = nullptr;
    QAction* Action_Make = nullptr;
    QAction* Action_PrefSave = nullptr;
    QAction* Action_PrefLoad = nullptr;
    QAction* Action_SelectAll = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    MenuBarKey* m_menuBarKey = nullptr;  // owned by the window

    std::unique_ptr<MemoPane> m_pane;
    bool m_processing = false;
    bool m_closeAfterRun = false;  // closed during a run: settings saved, close when it returns
    bool m_closeSaved = false;     // the settings of a pending close are already saved
};

}  // namespace sparkburn
