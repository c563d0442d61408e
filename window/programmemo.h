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

// The selected text (paragraph and line separators between lines) as it goes to the clipboard:
// every break becomes CR LF.
QString ClipboardText(QStringView selectedText);

}  // namespace sparkburn
