#pragma once
// The open-picture dialog (OpenPictureDialog1) behind a small interface, so that tests never
// open a real dialog.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace sparkburn {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The one file the operator confirmed, or nothing when the dialog was cancelled.
    virtual std::optional<QString> chooseFile() = 0;
};

// The filter list in its order: "All" first, the dialog opens first on "Bitmaps".
QStringList PictureFilters();

// A file-open dialog with a preview panel beside the file list, no title of its own (the
// toolkit's default "Open" shows), no default extension, one file. It opens on whichever filter was
// used last.
class PictureFileChooser final : public FileChooser {
public:
    explicit PictureFileChooser(QWidget* parent) : m_parent(parent) {}
    std::optional<QString> chooseFile() override;

private:
    QWidget* m_parent;
    QString m_filter = PictureFilters().at(1);
    QString m_folder;
};

}  // namespace sparkburn
