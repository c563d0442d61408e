#include "programmemo.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace sparkburn {

ProgramMemo::ProgramMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
}

QString ClipboardText(QStringView selectedText) {
    // One pass: QString::replace with a longer text would move the rest at every break.
    QString text;
    text.reserve(selectedText.size() + selectedText.size() / 8);
    for (const QChar c : selectedText) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            text.append(u'\r').append(u'\n');
        else
            text.append(c);
    }
    return text;
}

QMimeData* ProgramMemo::createMimeDataFromSelection() const {
    // The raw text, indexed by cursor position, is one copy of the buffer; selectedText() and a
    // document fragment walk the program's half million blocks one by one, ten times slower.
    const QTextCursor cursor = textCursor();
    const QString raw = document()->toRawText();
    const int start = cursor.selectionStart();
    auto* data = new QMimeData;
    data->setText(ClipboardText(QStringView(raw).mid(start, cursor.selectionEnd() - start)));
    return data;
}

}  // namespace sparkburn
