// The figure's way out of the plot window on the offscreen platform: the export dialog (its
// choices, remembered while the program runs, its preview, its refusal of sizes that cannot be
// written) and the save dialog (the name written exactly as typed, or the reason why not).

#include "document/figure_records.h"
#include "engine/toolkit.h"
#include "figure/export.h"
#include "figure/export_dialog.h"
#include "figure/figure_menu.h"
#include "figure/save_dialog.h"
#include "fixture.h"
#include "plot_pixels.h"
#include "settings/user_settings.h"
#include "windows/form4.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// Answers each modal dialog as it comes up through the handler, which is told how often it has
// seen that dialog before: a dialog that refused what it was given stays open and comes back.
// The handler runs from the event loop, not from the timer, which would not fire again while a
// box it opened waits.
class Answers : public QObject {
public:
    using Handler = std::function<void(QWidget* dialog, int seen)>;

    explicit Answers(Handler handler) : handler_(std::move(handler)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || pending_) {
                return;
            }
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this, dialog = QPointer<QWidget>(modal)] {
                    pending_ = false;
                    if (dialog == nullptr || dialog != QApplication::activeModalWidget()) {
                        return;
                    }
                    const int seen = dialog->property("answered").toInt();
                    dialog->setProperty("answered", seen + 1);
                    handler_(dialog, seen);
                },
                Qt::QueuedConnection);
        });
        timer_.start(20);
    }

private:
    Handler handler_;
    QTimer timer_;
    bool pending_ = false;
};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

template <typename Widget> Widget* named(QWidget* dialog, const QString& name) {
    for (Widget* widget : dialog->findChildren<Widget*>()) {
        if (widget->accessibleName() == name) {
            return widget;
        }
    }
    return nullptr;
}

void pressOk(QWidget* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons != nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

// Replaces the number in a size box by typing, as a user would: what the box refuses stays out.
void typeSize(QAbstractSpinBox* box, const QString& text) {
    QVERIFY(box != nullptr);
    box->setFocus();
    box->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
    }
    QTest::keyClicks(box, text);
}

} // namespace

class ExportDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestFlow> flow_;
    std::unique_ptr<test::RecordedMessages> messages_;
    QTemporaryDir home_;

    windows::Form4& form4() { return flow_->form4(); }
    figure::FigureMenu& menu() { return form4().figureMenu(); }

    // Opens "Esporta figura…", lets the dialog be set up, presses OK and cancels the save
    // dialog after it; returns the choices the menu keeps.
    figure::ExportOptions chooseAndExport(const std::function<void(QWidget*)>& choose) {
        bool exported = false;
        Answers answers([&](QWidget* dialog, int) {
            if (qobject_cast<figure::ExportDialog*>(dialog) != nullptr) {
                choose(dialog);
                pressOk(dialog);
                exported = true;
            } else if (auto* save = qobject_cast<figure::SaveDialog*>(dialog)) {
                save->reject();
            }
        });
        menu().exportFigure();
        [&] { QVERIFY(exported); }();
        return menu().exportOptions();
    }

private slots:
    void initTestCase() {
        engine::prepareToolkit();
        QVERIFY(home_.isValid());
        // A home of the test's own, where the save dialog starts and nothing else writes.
        qputenv("HOME", home_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")).toLocal8Bit());
        QVERIFY(QDir(home_.path()).mkdir(QStringLiteral("Pictures")));
    }

    void init() {
        // Each test from the choices of a first run.
        QFile::remove(settings::filePath());
        messages_ = std::make_unique<test::RecordedMessages>();
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
        test::drawSets(form4(), 3);
    }

    void cleanup() {
        flow_.reset();
        messages_.reset();
    }

    // Each choice reaches the options the exports take, and the dialog opens on them again.
    void choicesGiveTheOptions_data() {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("background");
        QTest::addColumn<int>("vectorSize");
        QTest::addColumn<QString>("vectorValue");
        QTest::addColumn<int>("pngSize");
        QTest::addColumn<QString>("pngValue");
        QTest::addColumn<bool>("caption");
        QTest::addColumn<int>("wantedArea");
        QTest::addColumn<int>("wantedBackground");
        QTest::addColumn<double>("cmPerUnit");
        QTest::addColumn<double>("widthCm");
        QTest::addColumn<double>("pngScale");
        QTest::addColumn<int>("pngWidth");
        const int drawing = static_cast<int>(figure::ExportArea::Drawing);
        const int whole = static_cast<int>(figure::ExportArea::Whole);
        const int white = static_cast<int>(figure::ExportBackground::White);
        const int clear = static_cast<int>(figure::ExportBackground::Transparent);
        const int screen = static_cast<int>(figure::ExportBackground::Screen);
        // Combo boxes by entry: -1 leaves the default.
        QTest::newRow("the defaults") << -1 << -1 << -1 << "" << -1 << "" << false << drawing
                                      << white << 0.0 << 0.0 << 1.0 << 0;
        QTest::newRow("whole plot, clear, caption")
            << 1 << 1 << -1 << "" << -1 << "" << true << whole << clear << 0.0 << 0.0 << 1.0 << 0;
        QTest::newRow("as on the screen") << 0 << 2 << -1 << "" << -1 << "" << false << drawing
                                          << screen << 0.0 << 0.0 << 1.0 << 0;
        QTest::newRow("a quarter cm per unit")
            << -1 << -1 << 1 << QLocale().toString(0.25) << -1 << "" << false << drawing << white
            << 0.25 << 0.0 << 1.0 << 0;
        QTest::newRow("12 cm wide") << -1 << -1 << 2 << "12" << -1 << "" << false << drawing
                                    << white << 0.0 << 12.0 << 1.0 << 0;
        QTest::newRow("PNG at 2x") << -1 << -1 << -1 << "" << 1 << "" << false << drawing << white
                                   << 0.0 << 0.0 << 2.0 << 0;
        QTest::newRow("PNG at 4x") << -1 << -1 << -1 << "" << 2 << "" << false << drawing << white
                                   << 0.0 << 0.0 << 4.0 << 0;
        QTest::newRow("PNG 3000 pixels wide") << -1 << -1 << -1 << "" << 3 << "3000" << false
                                              << drawing << white << 0.0 << 0.0 << 1.0 << 3000;
    }

    void choicesGiveTheOptions() {
        QFETCH(int, area);
        QFETCH(int, background);
        QFETCH(int, vectorSize);
        QFETCH(QString, vectorValue);
        QFETCH(int, pngSize);
        QFETCH(QString, pngValue);
        QFETCH(bool, caption);
        const auto pick = [](QWidget* dialog, const QString& name, int entry) {
            auto* box = named<QComboBox>(dialog, name);
            QVERIFY2(box != nullptr, qPrintable(name));
            if (entry >= 0) {
                box->setCurrentIndex(entry);
            }
        };
        const figure::ExportOptions chosen = chooseAndExport([&](QWidget* dialog) {
            pick(dialog, QStringLiteral("Area"), area);
            pick(dialog, QStringLiteral("Sfondo"), background);
            pick(dialog, QStringLiteral("Dimensione di PDF, SVG e TikZ"), vectorSize);
            if (vectorSize == 1) {
                typeSize(named<QDoubleSpinBox>(dialog, QStringLiteral("Centimetri per unit\u00e0")),
                         vectorValue);
            } else if (vectorSize == 2) {
                typeSize(named<QDoubleSpinBox>(dialog, QStringLiteral("Larghezza in centimetri")),
                         vectorValue);
            }
            pick(dialog, QStringLiteral("Dimensione del PNG"), pngSize);
            if (pngSize == 3) {
                typeSize(named<QSpinBox>(dialog, QStringLiteral("Larghezza in pixel")), pngValue);
            }
            if (caption) {
                auto* box = named<QCheckBox>(dialog, QStringLiteral("Didascalia"));
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            }
        });
        QVERIFY(messages_->texts.isEmpty());
        QTEST(static_cast<int>(chosen.area), "wantedArea");
        QTEST(static_cast<int>(chosen.background), "wantedBackground");
        QTEST(chosen.cmPerUnit, "cmPerUnit");
        QTEST(chosen.widthCm, "widthCm");
        QTEST(chosen.pngScale, "pngScale");
        QTEST(chosen.pngWidth, "pngWidth");
        QCOMPARE(chosen.caption, caption);

        // Opened again, the dialog holds the same choices; cancelled, they stay.
        figure::ExportOptions shown;
        Answers answers([&shown](QWidget* dialog, int) {
            if (auto* options = qobject_cast<figure::ExportDialog*>(dialog)) {
                shown = options->options();
                options->reject();
            }
        });
        menu().exportFigure();
        QCOMPARE(static_cast<int>(shown.area), static_cast<int>(chosen.area));
        QCOMPARE(static_cast<int>(shown.background), static_cast<int>(chosen.background));
        QCOMPARE(shown.cmPerUnit, chosen.cmPerUnit);
        QCOMPARE(shown.widthCm, chosen.widthCm);
        QCOMPARE(shown.pngScale, chosen.pngScale);
        QCOMPARE(shown.pngWidth, chosen.pngWidth);
        QCOMPARE(shown.caption, chosen.caption);
        QCOMPARE(static_cast<int>(menu().exportOptions().area), static_cast<int>(chosen.area));
    }

    // A size that cannot be written is refused by its box or, once typed, shown refused under
    // it: OK is off, Enter in the box neither exports nor takes the old value back, and the
    // dialog's own accept gives the reason in the program's message. Nothing is remembered, no
    // file dialog follows.
    void badSizesAreRefused_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("wholePlot");
        QTest::addColumn<QString>("message"); // a part of it; empty: accepted
        QTest::addColumn<double>("taken");    // what the box holds after the typing
        const QString perUnit = QStringLiteral("Centimetri per unit\u00e0");
        const QString width = QStringLiteral("Larghezza in centimetri");
        const QString pixels = QStringLiteral("Larghezza in pixel");
        QTest::newRow("0 cm per unit")
            << perUnit << "0" << false << QStringLiteral("\u00ab0\u00bb non va") << 0.05;
        QTest::newRow("no width at all")
            << width << "" << false << QStringLiteral("non va") << 15.0;
        QTest::newRow("0 pixels") << pixels << "0" << false << QStringLiteral("non va") << 2400.0;
        QTest::newRow("a letter") << width << "x" << false << "" << 15.0;
        QTest::newRow("a negative width") << width << "-3" << false << "" << 3.0;
        QTest::newRow("a million cm wide") << width << "1000000" << false << "" << 100.0;
        QTest::newRow("100 cm per unit over the whole plot")
            << perUnit << "100" << true << QStringLiteral("ogni lato") << 100.0;
        QTest::newRow("a million cm per unit")
            << perUnit << "1000000" << false << QStringLiteral("ogni lato") << 100.0;
        QTest::newRow("16384 pixels wide, the whole plot")
            << pixels << "16384" << true << QStringLiteral("milioni di pixel") << 16384.0;
        QTest::newRow("a million pixels wide") << pixels << "1000000" << true << "" << 10000.0;
    }

    void badSizesAreRefused() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, wholePlot);
        QFETCH(QString, message);
        QFETCH(double, taken);
        const figure::ExportOptions before = menu().exportOptions();
        int saveDialogs = 0;
        double held = -1.0;
        QString shown;
        bool okEnabled = true;
        bool openAfterEnter = false;
        QString textAfterEnter;
        Answers answers([&](QWidget* dialog, int) {
            if (auto* options = qobject_cast<figure::ExportDialog*>(dialog)) {
                named<QComboBox>(dialog, QStringLiteral("Area"))
                    ->setCurrentIndex(wholePlot ? 1 : 0);
                if (box == QLatin1String("Larghezza in pixel")) {
                    named<QComboBox>(dialog, QStringLiteral("Dimensione del PNG"))
                        ->setCurrentIndex(3);
                } else {
                    named<QComboBox>(dialog, QStringLiteral("Dimensione di PDF, SVG e TikZ"))
                        ->setCurrentIndex(box == QLatin1String("Larghezza in centimetri") ? 2 : 1);
                }
                auto* size = named<QAbstractSpinBox>(dialog, box);
                typeSize(size, typed);
                if (auto* real = qobject_cast<QDoubleSpinBox*>(size)) {
                    held = real->value();
                } else if (auto* whole = qobject_cast<QSpinBox*>(size)) {
                    held = whole->value();
                }
                shown = named<QLabel>(dialog, QStringLiteral("Dimensione della figura"))->text();
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                okEnabled = buttons->button(QDialogButtonBox::Ok)->isEnabled();
                if (message.isEmpty()) {
                    QTest::keyClick(size, Qt::Key_Return);
                    openAfterEnter = options->isVisible();
                    if (openAfterEnter) {
                        options->reject();
                    }
                    return;
                }
                const QString text = size->text();
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                QTest::keyClick(size, Qt::Key_Return);
                openAfterEnter = options->isVisible();
                // A text the box cannot take stays as typed; one it can take, as the box
                // writes its value.
                if (size->hasAcceptableInput()) {
                    textAfterEnter =
                        QString::number(qobject_cast<QDoubleSpinBox*>(size) != nullptr
                                            ? qobject_cast<QDoubleSpinBox*>(size)->value()
                                            : qobject_cast<QSpinBox*>(size)->value()) ==
                                QString::number(held)
                            ? QString()
                            : size->text();
                } else {
                    textAfterEnter = size->text() == text ? QString() : size->text();
                }
                options->accept();
                if (options->isVisible()) {
                    options->reject();
                }
            } else if (auto* save = qobject_cast<figure::SaveDialog*>(dialog)) {
                ++saveDialogs;
                save->reject();
            }
        });
        menu().exportFigure();
        QCOMPARE(held, taken);
        if (message.isEmpty()) {
            QVERIFY(okEnabled);
            QVERIFY(!openAfterEnter);
            QVERIFY2(!shown.contains(QStringLiteral("non va")), qPrintable(shown));
            QCOMPARE(messages_->texts, QStringList());
            QCOMPARE(saveDialogs, 1);
            return;
        }
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY(!okEnabled);
        QVERIFY(openAfterEnter);
        QCOMPARE(textAfterEnter, QString());
        QCOMPARE(messages_->texts, QStringList({shown}));
        QCOMPARE(saveDialogs, 0);
        QCOMPARE(menu().exportOptions().cmPerUnit, before.cmPerUnit);
        QCOMPARE(menu().exportOptions().widthCm, before.widthCm);
        QCOMPARE(menu().exportOptions().pngWidth, before.pngWidth);
    }

    // The preview shows the chosen background under the figure and the chosen area of it.
    void previewFollowsTheChoices() {
        // The drawing's box, wherever it comes from: here the middle of the plot.
        figure::ExportSnapshot snapshot = menu().snapshot();
        const QRect whole = snapshot.pixels.rect();
        snapshot.drawing =
            QRect(whole.width() / 4, whole.height() / 4, whole.width() / 2, whole.height() / 3);
        figure::ExportDialog dialog(snapshot, figure::ExportDialog::Purpose::File, {}, &form4());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* area = named<QComboBox>(&dialog, QStringLiteral("Area"));
        auto* background = named<QComboBox>(&dialog, QStringLiteral("Sfondo"));
        QVERIFY(area != nullptr && background != nullptr);
        // The share of the preview's pixels in a colour: the background takes most of it (the
        // curve's edges, smoothed, blend into other colours).
        const auto share = [&dialog](QRgb colour) {
            const QImage image = dialog.preview().convertToFormat(QImage::Format_RGB32);
            qsizetype count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    count += image.pixel(x, y) == colour ? 1 : 0;
                }
            }
            return static_cast<double>(count) / static_cast<double>(image.width() * image.height());
        };
        // The area's proportions, whatever the box's size.
        const auto proportioned = [&dialog](const QRect& wanted) {
            const QSize size = dialog.preview().size();
            return std::abs(size.width() * wanted.height() - size.height() * wanted.width()) <=
                   std::max(wanted.width(), wanted.height());
        };
        const QRgb screenColour = snapshot.screenBackground | 0xff000000U;
        const QRgb checks = qRgb(0xcc, 0xcc, 0xcc);
        QVERIFY(screenColour != qRgb(255, 255, 255));
        const QImage white = dialog.preview();
        QVERIFY(!white.isNull());
        QVERIFY(share(qRgb(255, 255, 255)) > 0.8);
        QVERIFY(share(screenColour) < 0.01);
        QVERIFY(proportioned(snapshot.drawing));
        background->setCurrentIndex(2);
        QVERIFY(share(screenColour) > 0.8);
        const QImage screen = dialog.preview();
        background->setCurrentIndex(1);
        // The checks under what is clear, half of the background in grey.
        QVERIFY(share(checks) > 0.3 && share(qRgb(255, 255, 255)) > 0.3);
        QVERIFY(share(screenColour) < 0.01);
        const QImage clear = dialog.preview();
        QVERIFY(clear != white && clear != screen);
        background->setCurrentIndex(0);
        QVERIFY(dialog.preview() == white);
        area->setCurrentIndex(1);
        QVERIFY(proportioned(whole));
        QVERIFY(dialog.preview() != white);
        area->setCurrentIndex(0);
        QVERIFY(dialog.preview() == white);
        // The figure itself is in it, not only the background.
        QVERIFY(share(qRgb(255, 255, 255)) < 0.999);
    }

    // Each control is named for a screen reader and reached by Tab, in the order shown.
    void controlsNamedAndReachedByTab() {
        QStringList order;
        bool preview = false;
        bool labelled = true;
        Answers answers([&](QWidget* dialog, int) {
            if (auto* options = qobject_cast<figure::ExportDialog*>(dialog)) {
                named<QComboBox>(dialog, QStringLiteral("Dimensione di PDF, SVG e TikZ"))
                    ->setCurrentIndex(1);
                named<QComboBox>(dialog, QStringLiteral("Dimensione del PNG"))->setCurrentIndex(3);
                named<QComboBox>(dialog, QStringLiteral("Area"))->setFocus();
                for (int i = 0; i < 12; ++i) {
                    QWidget* focus = QApplication::focusWidget();
                    QVERIFY(focus != nullptr);
                    // A button is named by its caption.
                    order << (focus->accessibleName().isEmpty()
                                  ? QAccessible::queryAccessibleInterface(focus)->text(
                                        QAccessible::Name)
                                  : focus->accessibleName());
                    // A combo box reads out its entry as its name; its label comes through the
                    // label relation.
                    if (qobject_cast<QComboBox*>(focus) != nullptr) {
                        const auto labels = QAccessible::queryAccessibleInterface(focus)->relations(
                            QAccessible::Label);
                        labelled = labelled && !labels.isEmpty();
                    }
                    QTest::keyClick(focus, Qt::Key_Tab);
                }
                preview = named<QLabel>(dialog, QStringLiteral("Anteprima")) != nullptr;
                options->reject();
            }
        });
        menu().exportFigure();
        QCOMPARE(order, QStringList({QStringLiteral("Area"), QStringLiteral("Sfondo"),
                                     QStringLiteral("Dimensione di PDF, SVG e TikZ"),
                                     QStringLiteral("Centimetri per unit\u00e0"),
                                     QStringLiteral("Dimensione del PNG"),
                                     QStringLiteral("Larghezza in pixel"),
                                     QStringLiteral("Didascalia"), QStringLiteral("Nomi dei punti"),
                                     QStringLiteral("OK"), QStringLiteral("Annulla"),
                                     QStringLiteral("Area"), QStringLiteral("Sfondo")}));
        QVERIFY(preview);
        QVERIFY(labelled);
    }

    // Ctrl+E opens the export; Enter there takes the choices as they are. (That a focused text
    // box leaves Ctrl+E to the export, where the desktop binds it to the end of the line, is
    // seen under X in the figure's end-to-end scenario: the offscreen platform binds nothing.)
    void exportShortcutAndEnter() {
        QWidget* control = form4().Command3;
        // The offscreen platform leaves no window active when a dialog closes.
        form4().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &form4());
        control->setFocus();
        QCOMPARE(QApplication::focusWidget(), control);
        QStringList seen;
        Answers answers([&seen](QWidget* dialog, int) {
            seen << dialog->windowTitle();
            if (qobject_cast<figure::ExportDialog*>(dialog) != nullptr) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (auto* save = qobject_cast<figure::SaveDialog*>(dialog)) {
                save->reject();
            }
        });
        QTest::keyClick(control, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(seen,
                 QStringList({QStringLiteral("Esporta figura"), QStringLiteral("Salva figura")}));
    }

    // Before printing: no clear background (paper is white), the size fits the page unless
    // chosen; the choices are the export's, remembered.
    void printOptionsFirst() {
        chooseAndExport([](QWidget* dialog) {
            named<QComboBox>(dialog, QStringLiteral("Sfondo"))->setCurrentIndex(1);
            named<QComboBox>(dialog, QStringLiteral("Area"))->setCurrentIndex(1);
        });
        QStringList seen;
        auto answers = std::make_unique<Answers>([&seen](QWidget* dialog, int) {
            if (auto* options = qobject_cast<figure::ExportDialog*>(dialog)) {
                auto* background = named<QComboBox>(dialog, QStringLiteral("Sfondo"));
                const auto* model = qobject_cast<QStandardItemModel*>(background->model());
                seen << options->windowTitle() << background->currentText()
                     << named<QComboBox>(dialog, QStringLiteral("Area"))->currentText()
                     << QString::number(
                            named<QCheckBox>(dialog, QStringLiteral("Adatta alla pagina"))
                                ->isChecked())
                     << QString::number(
                            named<QComboBox>(dialog, QStringLiteral("Dimensione"))->isEnabled())
                     << named<QLabel>(dialog, QStringLiteral("Dimensione della figura"))->text()
                     << QString::number(model->item(1)->isEnabled())
                     << QString::number(
                            named<QComboBox>(dialog, QStringLiteral("Dimensione del PNG")) !=
                            nullptr);
                pressOk(dialog);
            } else if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
                seen << print->windowTitle();
                print->reject();
            }
        });
        menu().printFigure();
        QCOMPARE(seen,
                 QStringList({QStringLiteral("Opzioni di stampa"), QStringLiteral("Bianco"),
                              QStringLiteral("Tutto il grafico"), QStringLiteral("1"),
                              QStringLiteral("0"), QStringLiteral("Stampa: adattata alla pagina"),
                              QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("Stampa figura")}));
        answers.reset();
        // Not fitted, the size chosen is the size stated for the print.
        Answers sized([&seen](QWidget* dialog, int) {
            if (qobject_cast<figure::ExportDialog*>(dialog) != nullptr) {
                named<QCheckBox>(dialog, QStringLiteral("Adatta alla pagina"))->setChecked(false);
                auto* size = named<QComboBox>(dialog, QStringLiteral("Dimensione"));
                seen << QString::number(size->isEnabled());
                size->setCurrentIndex(2);
                typeSize(named<QDoubleSpinBox>(dialog, QStringLiteral("Larghezza in centimetri")),
                         QStringLiteral("12"));
                seen << named<QLabel>(dialog, QStringLiteral("Dimensione della figura"))
                            ->text()
                            .section(QLatin1Char(' '), 0, 2);
                pressOk(dialog);
            } else if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
                print->reject();
            }
        });
        seen.clear();
        menu().printFigure();
        QCOMPARE(seen,
                 QStringList(
                     {QStringLiteral("1"),
                      QStringLiteral("Stampa: %1 \u00d7").arg(QLocale().toString(12.0, 'f', 1))}));
        QCOMPARE(menu().exportOptions().fitToPage, false);
        QCOMPARE(menu().exportOptions().widthCm, 12.0);
    }

    // The caption offered is the values of the distinct sets, each once in drawing order; the
    // teacher's own text replaces it, is kept, and the stated size makes room for it.
    void captionOfferedAndTyped() {
        // The first set drawn again with the same values, in the next colour.
        form4().Text1->setText(QStringLiteral("0"));
        form4().Text2->setText(QStringLiteral("0"));
        QTest::mouseClick(form4().Command4, Qt::LeftButton);
        QString offered;
        QString withoutCaption;
        QString withCaption;
        const figure::ExportOptions chosen = chooseAndExport([&](QWidget* dialog) {
            named<QComboBox>(dialog, QStringLiteral("Dimensione di PDF, SVG e TikZ"))
                ->setCurrentIndex(2);
            typeSize(named<QDoubleSpinBox>(dialog, QStringLiteral("Larghezza in centimetri")),
                     QStringLiteral("12"));
            auto* text = named<QPlainTextEdit>(dialog, QStringLiteral("Testo della didascalia"));
            QVERIFY(text != nullptr);
            offered = text->toPlainText();
            QVERIFY(!text->isEnabled());
            auto* line = named<QLabel>(dialog, QStringLiteral("Dimensione della figura"));
            withoutCaption = line->text();
            auto* box = named<QCheckBox>(dialog, QStringLiteral("Didascalia"));
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            QVERIFY(text->isEnabled());
            withCaption = line->text();
            // Typed as a user types: all of it replaced by two lines.
            text->setFocus();
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(text, QStringLiteral("Esercizio 3"));
            QTest::keyClick(text, Qt::Key_Return);
            QTest::keyClicks(text, QStringLiteral("Le curve (OA = 100)"));
        });
        // The segments once, then the set drawn on arrival and the three drawn since.
        QStringList lines = offered.split(QLatin1Char('\n'));
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("OA ")), qPrintable(offered));
        lines.removeFirst();
        const QLocale locale;
        QCOMPARE(
            lines,
            QStringList({QStringLiteral("t1 0, t2 0; AB da A"),
                         QStringLiteral("t1 0, t2 0; AB da A; corde"),
                         QStringLiteral("t1 1, t2 %1; AB da A").arg(locale.toString(0.25)),
                         QStringLiteral("t1 2, t2 %1; AB da A; corde").arg(locale.toString(0.5))}));
        // Five lines of caption: 6 pt of gap and 10 pt a line, 1.98 cm more.
        const auto heightOf = [](const QString& line) {
            return QLocale().toDouble(line.section(QLatin1Char(' '), 5, 5));
        };
        QVERIFY2(std::abs(heightOf(withCaption) - heightOf(withoutCaption) - 56.0 / 72.0 * 2.54) <=
                     0.051,
                 qPrintable(withoutCaption + QStringLiteral(" / ") + withCaption));
        QVERIFY(chosen.caption);
        QVERIFY(chosen.captionTyped);
        QCOMPARE(chosen.captionText, QStringLiteral("Esercizio 3\nLe curve (OA = 100)"));
        // Opened again, the dialog shows the text typed.
        QString shown;
        Answers again([&shown](QWidget* dialog, int) {
            if (auto* options = qobject_cast<figure::ExportDialog*>(dialog)) {
                shown = named<QPlainTextEdit>(dialog, QStringLiteral("Testo della didascalia"))
                            ->toPlainText();
                options->reject();
            }
        });
        menu().exportFigure();
        QCOMPARE(shown, chosen.captionText);
    }

    // The size the dialog states is the size written: the PDF's page and the SVG's in
    // centimetres, the PNG's pixels, and the PNG's resolution, which gives it the vectors'
    // physical size in a word processor; at scale 1 and 2, with and without a caption. The
    // preview beside it is drawn for the screen's ratio.
    void statedSizeIsTheWrittenSize_data() {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("vectorSize"); // entries of the size box
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("pngSize");
        QTest::addColumn<QString>("pngWidth");
        QTest::addColumn<bool>("caption");
        QTest::newRow("as on the screen, 1x") << 0 << 0 << "" << 0 << "" << false;
        QTest::newRow("as on the screen, 2x, caption") << 0 << 0 << "" << 1 << "" << true;
        QTest::newRow("whole plot as on the screen, 2x") << 1 << 0 << "" << 1 << "" << false;
        QTest::newRow("12 cm wide, 1x, caption") << 0 << 2 << "12" << 0 << "" << true;
        QTest::newRow("12 cm wide, 2x") << 0 << 2 << "12" << 1 << "" << false;
        QTest::newRow("whole plot 9 cm wide, 333 pixels wide")
            << 1 << 2 << "9" << 3 << "333" << false;
        QTest::newRow("a tenth of a cm per unit, 2x, caption")
            << 0 << 1 << QLocale().toString(0.1) << 1 << "" << true;
    }

    void statedSizeIsTheWrittenSize() {
        QFETCH(int, area);
        QFETCH(int, vectorSize);
        QFETCH(QString, value);
        QFETCH(int, pngSize);
        QFETCH(QString, pngWidth);
        QFETCH(bool, caption);
        QString stated;
        double previewRatio = 0.0;
        double screenRatio = 0.0;
        const figure::ExportOptions chosen = chooseAndExport([&](QWidget* dialog) {
            named<QComboBox>(dialog, QStringLiteral("Area"))->setCurrentIndex(area);
            named<QComboBox>(dialog, QStringLiteral("Dimensione di PDF, SVG e TikZ"))
                ->setCurrentIndex(vectorSize);
            if (vectorSize == 1) {
                typeSize(named<QDoubleSpinBox>(dialog, QStringLiteral("Centimetri per unit\u00e0")),
                         value);
            } else if (vectorSize == 2) {
                typeSize(named<QDoubleSpinBox>(dialog, QStringLiteral("Larghezza in centimetri")),
                         value);
            }
            named<QComboBox>(dialog, QStringLiteral("Dimensione del PNG"))
                ->setCurrentIndex(pngSize);
            if (pngSize == 3) {
                typeSize(named<QSpinBox>(dialog, QStringLiteral("Larghezza in pixel")), pngWidth);
            }
            named<QCheckBox>(dialog, QStringLiteral("Didascalia"))->setChecked(caption);
            stated = named<QLabel>(dialog, QStringLiteral("Dimensione della figura"))->text();
            previewRatio =
                qobject_cast<figure::ExportDialog*>(dialog)->preview().devicePixelRatio();
            screenRatio = dialog->devicePixelRatioF();
        });
        QVERIFY(screenRatio > 0.0);
        QVERIFY(previewRatio == screenRatio);
        // "PDF, SVG, TikZ: 12,0 × 9,3 cm; PNG: 736 × 571 pixel"
        const QRegularExpression line(QStringLiteral(
            "^PDF, SVG, TikZ: ([0-9.,]+) \u00d7 ([0-9.,]+) cm; PNG: ([0-9.,]+) \u00d7 ([0-9.,]+) "
            "pixel$"));
        const QRegularExpressionMatch parts = line.match(stated);
        QVERIFY2(parts.hasMatch(), qPrintable(stated));
        const QLocale locale;
        const QSizeF cm(locale.toDouble(parts.captured(1)), locale.toDouble(parts.captured(2)));
        const QSize pixels(locale.toInt(parts.captured(3)), locale.toInt(parts.captured(4)));
        const figure::FigureExport figure(form4().plot(), chosen);
        const auto near = [](double written, double shown) {
            return std::abs(written - shown) <= 0.06; // the tenth shown, and whole dots a metre
        };
        // The PDF's page in points.
        const QByteArray pdf = figure.pdf();
        const qsizetype box = pdf.indexOf("/MediaBox [0 0 ");
        QVERIFY(box >= 0);
        const QList<QByteArray> page =
            pdf.mid(box + 15, pdf.indexOf(']', box) - box - 15).trimmed().split(' ');
        QCOMPARE(page.size(), 2);
        const QSizeF pdfCm(page[0].toDouble() / 72.0 * 2.54, page[1].toDouble() / 72.0 * 2.54);
        QVERIFY2(near(pdfCm.width(), cm.width()) && near(pdfCm.height(), cm.height()),
                 qPrintable(QStringLiteral("PDF %1 x %2 cm, stated %3")
                                .arg(pdfCm.width())
                                .arg(pdfCm.height())
                                .arg(stated)));
        // The SVG's in CSS pixels, 96 to the inch.
        const QByteArray svg = figure.svg();
        const QRegularExpression size(
            QStringLiteral("width=\"([0-9.]+)px\" height=\"([0-9.]+)px\""));
        const QRegularExpressionMatch svgSize = size.match(QString::fromUtf8(svg.left(400)));
        QVERIFY(svgSize.hasMatch());
        QVERIFY2(near(svgSize.captured(1).toDouble() / 96.0 * 2.54, cm.width()) &&
                     near(svgSize.captured(2).toDouble() / 96.0 * 2.54, cm.height()),
                 qPrintable(svgSize.captured(0) + QStringLiteral(", stated ") + stated));
        // The PNG's pixels exactly, and its resolution giving the stated centimetres.
        QImage png;
        QVERIFY(png.loadFromData(figure.data(figure::FigureFormat::Png), "PNG"));
        QCOMPARE(png.size(), pixels);
        const QSizeF pngCm(png.width() / double(png.dotsPerMeterX()) * 100.0,
                           png.height() / double(png.dotsPerMeterY()) * 100.0);
        QVERIFY2(near(pngCm.width(), cm.width()) && near(pngCm.height(), cm.height()),
                 qPrintable(QStringLiteral("PNG %1 x %2 cm, stated %3")
                                .arg(pngCm.width())
                                .arg(pngCm.height())
                                .arg(stated)));
        // The pixel count follows the scale: twice the pixels of 1x at 2x.
        figure::ExportOptions once = chosen;
        once.pngScale = 1.0;
        const QSize single = figure::FigureExport(form4().plot(), once).pngSize();
        QVERIFY(std::abs(png.width() - single.width() * chosen.pngScale) <= 1);
    }

    // The size line, which also gives the reason a size is refused, is read out with the size's
    // controls; what a unit is, and what it makes of OA, is said as the size is typed.
    void sizeLineReadOutAndUnitSaid() {
        const double oa = form4().plot().figure().lastCurveSet()->set.VALa;
        QStringList seen;
        Answers answers([&](QWidget* dialog, int) {
            if (auto* options = qobject_cast<figure::ExportDialog*>(dialog)) {
                named<QComboBox>(dialog, QStringLiteral("Dimensione di PDF, SVG e TikZ"))
                    ->setCurrentIndex(1);
                auto* box =
                    named<QDoubleSpinBox>(dialog, QStringLiteral("Centimetri per unit\u00e0"));
                auto* line = named<QLabel>(dialog, QStringLiteral("Dimensione della figura"));
                const auto description = [](QWidget* widget) {
                    return QAccessible::queryAccessibleInterface(widget)->text(
                        QAccessible::Description);
                };
                for (const QString& typed : {QLocale().toString(0.1), QStringLiteral("0")}) {
                    typeSize(box, typed);
                    seen << line->text() << description(box) << description(line);
                    for (QLabel* label : dialog->findChildren<QLabel*>()) {
                        if (label->isVisible() && label->text().startsWith(QStringLiteral("Un'"))) {
                            seen << label->text();
                        }
                    }
                }
                options->reject();
            }
        });
        menu().exportFigure();
        QCOMPARE(seen.size(), 8);
        QVERIFY2(seen[0].startsWith(QStringLiteral("PDF, SVG, TikZ: ")), qPrintable(seen[0]));
        QCOMPARE(seen[1], seen[0]);
        QCOMPARE(seen[2], seen[0]);
        QCOMPARE(seen[3], QStringLiteral("Un'unit\u00e0 \u00e8 quella delle lunghezze dei "
                                         "segmenti scritte nella finestra dei dati. OA, lungo %1, "
                                         "misura %2 cm.")
                              .arg(QLocale().toString(oa), QLocale().toString(oa * 0.1, 'f', 1)));
        // A text it cannot take: the reason, read out too.
        QVERIFY2(seen[4].contains(QStringLiteral("non va")), qPrintable(seen[4]));
        QCOMPARE(seen[5], seen[4]);
        QCOMPARE(seen[6], seen[4]);
        QCOMPARE(seen[7], seen[3].section(QLatin1Char('.'), 0, 0) + QLatin1Char('.'));
    }

    // The name typed is the file written, or the reason is given and the dialog stays open on
    // it (a failed write opens it again on the same name); no file appears anywhere else.
    void savedNames_data() {
        QTest::addColumn<QString>("typed");    // in the name box, relative to the folder
        QTest::addColumn<int>("filter");       // the filter shown
        QTest::addColumn<QString>("existing"); // a file there before, "name/" a folder
        QTest::addColumn<bool>("replace");     // the answer when asked about replacing it
        QTest::addColumn<QString>("written");  // the file written; empty: none
        QTest::addColumn<QString>("message");  // a part of the message; empty: none
        QTest::addColumn<QString>("reopened"); // the name box when it comes back
        const int png = static_cast<int>(figure::FigureFormat::Png);
        const int svg = static_cast<int>(figure::FigureFormat::Svg);
        const int pdf = static_cast<int>(figure::FigureFormat::Pdf);
        QTest::newRow("double quotes inside the name")
            << "it's \"quoted\".svg" << png << "" << false << "it's \"quoted\".svg"
            << ""
            << "";
        QTest::newRow("two names in quotes")
            << "\"a.svg\" \"b.svg\"" << png << "" << false << "" << QStringLiteral("tra virgolette")
            << "\"a.svg\" \"b.svg\"";
        QTest::newRow("a name in quotes") << "\"figura.svg\"" << png << "" << false << ""
                                          << QStringLiteral("tra virgolette") << "\"figura.svg\"";
        QTest::newRow("a JPEG name") << "foto.jpg" << png << "" << false << ""
                                     << QStringLiteral("formato JPG") << "foto.jpg";
        QTest::newRow("an EPS name") << "foto.eps" << pdf << "" << false << ""
                                     << QStringLiteral("formato EPS") << "foto.eps";
        QTest::newRow("a trailing dot") << "foto." << png << "" << false << "foto.png"
                                        << ""
                                        << "";
        QTest::newRow("no extension") << "figura" << svg << "" << false << "figura.svg"
                                      << ""
                                      << "";
        QTest::newRow("another extension: the filter's added, asked about, replaced")
            << "f.txt" << svg << "f.txt.svg" << true << "f.txt.svg"
            << ""
            << "";
        QTest::newRow("asked about and kept") << "figura.pdf" << png << "figura.pdf" << false << ""
                                              << ""
                                              << "figura.pdf";
        QTest::newRow("a folder's name opens the folder")
            << "sotto" << png << "sotto/" << false << ""
            << ""
            << "sotto";
        QTest::newRow("a folder of the file's name: the write fails, the dialog comes back")
            << "figura" << pdf << "figura.pdf/" << true << ""
            << QStringLiteral("Impossibile salvare la figura: ") << "figura.pdf";
    }

    void savedNames() {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, existing);
        QFETCH(bool, replace);
        QFETCH(QString, written);
        QFETCH(QString, message);
        QFETCH(QString, reopened);
        QTemporaryDir folder(home_.filePath(QStringLiteral("names-XXXXXX")));
        const QByteArray old = "the teacher's earlier figure\n";
        if (existing.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(folder.path()).mkdir(existing.chopped(1)));
        } else if (!existing.isEmpty()) {
            QVERIFY(writeText(folder.filePath(existing), old));
        }
        const QStringList homeBefore = QDir(home_.path()).entryList(QDir::Files);
        QStringList asked;
        QString cameBack;
        bool typedOnce = false;
        Answers answers([&](QWidget* dialog, int) {
            if (qobject_cast<figure::ExportDialog*>(dialog) != nullptr) {
                pressOk(dialog);
            } else if (auto* save = qobject_cast<figure::SaveDialog*>(dialog)) {
                auto* name = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name != nullptr);
                if (!typedOnce) {
                    typedOnce = true;
                    save->selectNameFilter(figure::figureFilters().at(filter));
                    // The whole path typed into the name box, as a user would, and Enter.
                    name->setFocus();
                    name->setText(folder.filePath(typed));
                    QTest::keyClick(name, Qt::Key_Return);
                } else {
                    // Still open on the name, or open again on it.
                    cameBack = QDir(save->directory()).absoluteFilePath(name->text());
                    save->reject();
                }
            } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                asked << box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        menu().exportFigure();

        QStringList wanted;
        if (!existing.isEmpty()) {
            wanted << (existing.endsWith(QLatin1Char('/')) ? existing.chopped(1) : existing);
        }
        if (!written.isEmpty() && !wanted.contains(written)) {
            wanted << written;
        }
        wanted.sort();
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 wanted);
        if (!written.isEmpty()) {
            QVERIFY(contents(folder.filePath(written)) != old);
            QVERIFY(!contents(folder.filePath(written)).isEmpty());
        } else if (!existing.isEmpty() && !existing.endsWith(QLatin1Char('/'))) {
            QCOMPARE(contents(folder.filePath(existing)), old);
        }
        QCOMPARE(QDir(home_.path()).entryList(QDir::Files), homeBefore);
        if (message.isEmpty()) {
            QCOMPARE(messages_->texts, QStringList());
        } else {
            QCOMPARE(messages_->texts.size(), 1);
            QVERIFY2(messages_->texts.first().contains(message),
                     qPrintable(messages_->texts.first()));
        }
        // Asked once, about the file that would be replaced.
        QCOMPARE(asked.size(), existing.isEmpty() || typed == existing.chopped(1) ? 0 : 1);
        if (!asked.isEmpty()) {
            QVERIFY2(asked.first().contains(wanted.first()), qPrintable(asked.first()));
        }
        QCOMPARE(cameBack, reopened.isEmpty() ? QString() : folder.filePath(reopened));
    }
    // "Copia figura" asks nothing and takes the export's choices.
    void copyTakesTheChoices() {
        chooseAndExport([](QWidget* dialog) {
            named<QComboBox>(dialog, QStringLiteral("Area"))->setCurrentIndex(1);
            named<QComboBox>(dialog, QStringLiteral("Dimensione del PNG"))->setCurrentIndex(1);
        });
        bool asked = false;
        Answers answers([&asked](QWidget* dialog, int) {
            asked = true;
            dialog->close();
        });
        QGuiApplication::clipboard()->clear();
        menu().copyFigure();
        QCoreApplication::processEvents();
        QVERIFY(!asked);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data != nullptr && data->hasImage());
        const QImage copied = qvariant_cast<QImage>(data->imageData());
        // At 2x over the whole client area, on white.
        QCOMPARE(copied.size(), menu().snapshot().pixels.size() * 2);
        QCOMPARE(copied.pixelColor(1, copied.height() - 2), QColor(Qt::white));
        QVERIFY(data->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    }

    // The drawing's box the preview starts from holds the curve sets, not the whole plot.
    void snapshotOfTheDrawing() {
        const figure::ExportSnapshot snapshot = menu().snapshot();
        QCOMPARE(snapshot.pixels.size(), form4().canvas().size() * form4().devicePixelRatioF());
        QVERIFY(snapshot.pixels.rect().contains(snapshot.drawing));
        QVERIFY(snapshot.drawing.width() < snapshot.pixels.width());
        QVERIFY(snapshot.drawing.height() < snapshot.pixels.height());
        QVERIFY(snapshot.pixelsPerUnitX > 0.0 && snapshot.pixelsPerUnitY > 0.0);
    }
};

QTEST_MAIN(ExportDialogTest)
#include "export_dialog_test.moc"
