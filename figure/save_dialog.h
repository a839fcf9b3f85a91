#pragma once

#include "figure/export.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace figure {

// Where a figure is saved and in which format: the name's own extension when it is one of the
// four formats', else the chosen filter's, added once (blanks and dots that end the name are
// dropped first). A name the program cannot save as it stands (the extension of an image format
// it does not write, a name in double quotes, no name) gets the reason in problem instead.
struct FigureFile {
    QString path;
    FigureFormat format = FigureFormat::Png;
    QString problem;
};
FigureFile figureFile(const QString& typed, FigureFormat filterFormat);

// The filters of the save dialog, in the order of FigureFormat, and the format of one of them.
QStringList figureFilters();
FigureFormat filterFormat(const QString& filter);
QString formatExtension(FigureFormat format);

// Qt's own save dialog, in Italian, that takes the name box's text as one file name, exactly as
// typed: Qt's reads double quotes in it as a list of names even when saving. The name gets its
// extension, is refused with the reason (the dialog staying open on it) or, when it names a file
// that exists, is asked about, before the dialog closes.
class SaveDialog : public QFileDialog {
    Q_OBJECT

public:
    // Opens on the path: its folder, and its name in the name box.
    SaveDialog(QWidget* parent, const QString& path, FigureFormat format);

    // The file chosen, once the dialog was accepted.
    FigureFile chosen() const { return chosen_; }

    void accept() override;

private:
    // Whether the user agrees to replace the existing file.
    bool replaceAsked(const QString& path);

    FigureFile chosen_;
};

} // namespace figure
