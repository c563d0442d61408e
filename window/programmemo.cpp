#include "programmemo.h"

#include <QMimeData>
#include <QTextCursor>

namespace sparkburn {

ProgramMemo::ProgramMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
}

QString ClipboardText(const QString& selectedText)
{
    QString text = selectedText;
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

QMimeData* ProgramMemo::createMimeDataFromSelection() const
{
    // selectedText() reads the piece table directly; a document fragment would copy the whole
    // program's formatting first, which takes seconds for a large board.
    auto* data = new QMimeData;
    data->setText(ClipboardText(textCursor().selectedText()));
    return data;
}

}  // namespace sparkburn
