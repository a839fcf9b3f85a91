// A construction file changed by another program since it was opened or saved here: Ctrl+S asks
// before writing over it, and each answer does what it says ("Sovrascrivi" writes the plot,
// "Salva con nome…" saves under another name and leaves the file as the other program left it,
// "Annulla" writes nothing and asks again next time); a file untouched, only touched, or gone is
// saved without a question.

#include "document/construction_menu.h"
#include "document/construction_storage.h"
#include "engine/toolkit.h"
#include "fixture.h"
#include "open_windows.h"
#include "windows/form4.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers each modal box or dialog from inside its own event loop, recording what it said.
class Answers : public QObject {
public:
    Answers(QString button, QString saveAsName)
        : button_(std::move(button)), saveAsName_(std::move(saveAsName)) {
        connect(&poll_, &QTimer::timeout, this, &Answers::answer);
        poll_.start(10);
    }
    void stop() { poll_.stop(); }
    QStringList questions;
    QStringList buttons;
    QStringList dialogs;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions << box->text();
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == button_) {
                    b->click();
                    return;
                }
            }
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // After a moment, as a user would: until its folder has been read the dialog may
            // still put the preselected name back into its name box.
            if (dialog != seenDialog_) {
                seenDialog_ = dialog;
                shown_.start();
                return;
            }
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (shown_.elapsed() < 300 || name == nullptr) {
                return;
            }
            seenDialog_ = nullptr;
            dialogs << dialog->windowTitle();
            name->setText(saveAsName_);
            // From the event loop: a box the dialog may open is then answered here too.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        }
    }

    QString button_;
    QString saveAsName_;
    QWidget* seenDialog_ = nullptr;
    QElapsedTimer shown_;
    QTimer poll_;
};

const QString kQuestion = QStringLiteral(
    "Il file \u00ab%1\u00bb \u00e8 stato modificato da un altro programma dopo che \u00e8 "
    "stato aperto o salvato qui.");

} // namespace

class FileChangedTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    std::unique_ptr<test::TestFlow> flow_;
    std::unique_ptr<test::RecordedMessages> messages_;

    document::ConstructionMenu& menu() { return flow_->form4().constructionMenu(); }

private slots:
    void initTestCase() {
        engine::prepareToolkit();
        QVERIFY(folder_.isValid());
        qputenv("HOME", folder_.path().toLocal8Bit());
    }

    void init() {
        messages_ = std::make_unique<test::RecordedMessages>();
        flow_ = std::make_unique<test::TestFlow>();
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(*flow_)));
    }

    void cleanup() {
        flow_.reset();
        messages_.reset();
    }

    // What the other program does to the file, whether Ctrl+S then asks, the answer, and what
    // the file holds after: the plot's bytes or the other program's.
    void ctrlSAsksWhenTheFileChanged_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("fileHolds");
        QTest::newRow("two sets appended, Sovrascrivi")
            << "append" << false << "Sovrascrivi" << true << "plot";
        QTest::newRow("two sets appended, Salva con nome")
            << "append" << false << "Salva con nome\u2026" << true << "other";
        QTest::newRow("two sets appended, Annulla")
            << "append" << false << "Annulla" << true << "other";
        QTest::newRow("same size, other bytes, Sovrascrivi")
            << "same size" << false << "Sovrascrivi" << true << "plot";
        QTest::newRow("opened, then changed, Annulla")
            << "append" << true << "Annulla" << true << "other";
        QTest::newRow("untouched") << "none" << false << "" << false << "plot";
        QTest::newRow("touched only") << "touch" << false << "" << false << "plot";
        QTest::newRow("removed") << "remove" << false << "" << false << "plot";
    }

    void ctrlSAsksWhenTheFileChanged() {
        QFETCH(QString, change);
        QFETCH(bool, opened);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(QString, fileHolds);
        const QString path = folder_.filePath(QStringLiteral("lezione.morventa"));
        const QString other = folder_.filePath(QStringLiteral("copia.morventa"));
        QFile::remove(path);
        QFile::remove(other);
        QVERIFY(menu().saveTo(path));
        if (opened) {
            QVERIFY(menu().openFrom(path, false));
        }
        // One more set, so the plot's file differs from the one saved.
        QTest::mouseClick(flow_->form4().Command4, Qt::LeftButton);
        QByteArray theirs = contents(path);
        if (change == QLatin1String("append")) {
            theirs += "set 86 55 112 -27 0 0 0 0 0 2\nset 86 55 112 -27 0 0 0 0 0 3\n";
        } else if (change == QLatin1String("same size")) {
            theirs.replace("segments 86", "segments 87");
        } else if (change == QLatin1String("touch")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                     QFileDevice::FileModificationTime));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        }
        if (change == QLatin1String("append") || change == QLatin1String("same size")) {
            QVERIFY(writeBytes(path, theirs));
        }
        const QByteArray ours =
            QByteArray::fromStdString(document::writeConstruction(menu().currentConstruction()));

        Answers answers(answer, other);
        menu().saveAction()->trigger();
        QCOMPARE(answers.questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(answers.questions.constFirst(), kQuestion.arg(path));
            answers.buttons.sort();
            QCOMPARE(answers.buttons,
                     QStringList({QStringLiteral("Annulla"), QStringLiteral("Salva con nome\u2026"),
                                  QStringLiteral("Sovrascrivi")}));
        }
        QCOMPARE(contents(path), fileHolds == QLatin1String("plot") ? ours : theirs);
        const bool savedAs = answer == QStringLiteral("Salva con nome\u2026");
        QCOMPARE(answers.dialogs.size(), savedAs ? 1 : 0);
        QCOMPARE(contents(other), savedAs ? ours : QByteArray());
        QCOMPARE(menu().currentFile(), savedAs ? other : path);
        QVERIFY(messages_->texts.isEmpty());

        // Once written (or saved elsewhere) the next Ctrl+S asks nothing; after Annulla it asks
        // again.
        answers.stop();
        Answers again(QStringLiteral("Annulla"), QString());
        menu().saveAction()->trigger();
        QCOMPARE(again.questions.size(), answer == QLatin1String("Annulla") ? 1 : 0);
    }

    // A file named at the start that changes before the plot opens it is asked about too.
    void aChangeBeforeThePlotOpensTheStartFileCounts() {
        const QString path = folder_.filePath(QStringLiteral("inizio.morventa"));
        QVERIFY(menu().saveTo(path));
        flow_.reset();
        test::TestFlow flow;
        flow.openAtStart(path);
        QVERIFY(writeBytes(path, contents(path) + "set 86 55 112 -27 0 0 0 0 0 2\n"));
        QVERIFY(QTest::qWaitForWindowExposed(&test::openPlot(flow)));
        QCOMPARE(flow.form4().constructionMenu().currentFile(), path);
        Answers answers(QStringLiteral("Annulla"), QString());
        flow.form4().constructionMenu().saveAction()->trigger();
        QCOMPARE(answers.questions.size(), 1);
    }
};

QTEST_MAIN(FileChangedTest)
#include "file_changed_test.moc"
