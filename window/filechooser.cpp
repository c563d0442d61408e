#include "filechooser.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <exception>

#include "picturefile.h"

namespace sparkburn {
namespace {

constexpr int kPreviewSide = 160;  // pixels; the preview panel is square

// Shows the highlighted file as the source view would, scaled down to fit the panel.
void ShowPreview(QLabel& preview, const QString& path) {
    preview.clear();
    if (path.isEmpty() || QFileInfo(path).isDir()) return;
    try {
        const Picture picture = LoadPictureFile(path);
        if (picture.image.isNull()) return;
        const QImage fitted =
            picture.image.width() > kPreviewSide || picture.image.height() > kPreviewSide
                ? picture.image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio,
                                       Qt::FastTransformation)
                : picture.image;
        preview.setPixmap(QPixmap::fromImage(fitted));
    } catch (const std::exception&) {
        // a file that does not load shows no preview; opening it reports why
    }
}

void AddPreviewPanel(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("PicturePreview"));
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 1, grid->columnCount(), Qt::AlignTop);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { ShowPreview(*preview, path); });
}

// Qt splits a filter's patterns at blanks only; the "All" entry separates them with ";".
QStringList PatternsOf(const QString& filter) {
    const qsizetype open = filter.lastIndexOf(u'(');
    const QString patterns = filter.mid(open + 1).chopped(1);
    return patterns.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts);
}

void UsePatternsOf(QFileDialog& dialog, const QString& filter) {
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilters(PatternsOf(filter));
}

}  // namespace

QStringList PictureFilters() {
    return {QStringLiteral("All (*.bmp;*.ico;*.emf;*.wmf)"), QStringLiteral("Bitmaps (*.bmp)"),
            QStringLiteral("Icons (*.ico)"), QStringLiteral("Enhanced Metafiles (*.emf)"),
            QStringLiteral("Metafiles (*.wmf)")};
}

std::optional<QString> PictureFileChooser::chooseFile() {
    // Qt's own dialog: the platform's native one has no place for the preview panel.
    QFileDialog dialog(m_parent, QString(), m_folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(PictureFilters());
    dialog.selectNameFilter(m_filter);
    UsePatternsOf(dialog, m_filter);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { UsePatternsOf(dialog, filter); });
    AddPreviewPanel(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    m_filter = dialog.selectedNameFilter();
    m_folder = dialog.directory().absolutePath();
    return dialog.selectedFiles().constFirst();
}

}  // namespace sparkburn
