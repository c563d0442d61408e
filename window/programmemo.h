#pragma once
// The output pane Memo1: an ordinary editable multi-line field whose lines wrap on screen only.
// Every line, the last included, ends with a line break, and the copied text ends every line
// with CR LF, as the program's text does.

#include <QPlainTextEdit>

namespace sparkburn {

class ProgramMemo final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ProgramMemo(QWidget* parent = nullptr);

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

// The selected text as it goes to the clipboard: paragraph breaks become CR LF.
QString ClipboardText(const QString& selectedText);

}  // namespace sparkburn
