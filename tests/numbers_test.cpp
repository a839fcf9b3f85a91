// Number texts under an Italian and an English regional format: what counts as numeric, the
// value read, and the text written for a value.

#include "engine/numbers.h"
#include "windows/form2.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// What the text reads as, all 17 digits of it, for a failure message.
QString readAs(const QString& text) {
    // An empty optional is a refused text. Seventeen significant digits tell neighbouring doubles
    // apart: 0.1 + 0.2 shows as 0.30000000000000004, not 0.3. Both arguments go into one arg call,
    // so a "%2" inside the text itself is not replaced.
    const std::optional<double> number = engine::NumberOf(text);
    return QStringLiteral("\"%1\" reads as %2")
        .arg(text, number ? QString::number(*number, 'g', 17) : QStringLiteral("no number"));
}

QLocale localeNamed(const QString& name) {
    return name == QLatin1String("C") ? QLocale::c() : QLocale(name);
}

} // namespace

// Runs IsNumeric, NumberOf and Str against tables of texts and values. None of the three is passed
// a locale, so each test sets the process-wide default QLocale from its row before calling them,
// and cleanup puts the original back. The expected results therefore hold only for the locale
// named in the same row.
class NumbersTest : public QObject {
    Q_OBJECT

private slots:
    // A default-constructed QLocale is a copy of the current default, so this must run before a
    // test changes it; Qt Test calls it once, ahead of the first test.
    void initTestCase() { saved_ = QLocale(); }
    // Runs after each row, a failed one included, so a check that returns early does not leave its
    // locale behind.
    void cleanup() { QLocale::setDefault(saved_); }

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row;
    // renaming one of the two breaks the pair.
    void numericTexts_data();
    void numericTexts();
    void refusedTexts_data();
    void refusedTexts();
    void textOfAValue_data();
    void textOfAValue();
    void theTextOfAValueReadsBackAsTheValue_data();
    void theTextOfAValueReadsBackAsTheValue();
    void aDenormalIsNumeric();

private:
    QLocale saved_;
};

void NumbersTest::numericTexts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("it: integer") << "it_IT"
                                 << "86" << 86.0;
    QTest::newRow("it: negative") << "it_IT"
                                  << "-27" << -27.0;
    QTest::newRow("it: plus sign") << "it_IT"
                                   << "+3" << 3.0;
    QTest::newRow("it: decimal comma") << "it_IT"
                                       << "0,53" << 0.53;
    QTest::newRow("it: blanks around") << "it_IT"
                                       << "  5 " << 5.0;
    QTest::newRow("it: tab and newline around") << "it_IT"
                                                << "\t7\n"
                                                << 7.0;
    // The dot groups thousands in Italian, so this is one thousand and not 1.0.
    QTest::newRow("it: group separator") << "it_IT"
                                         << "1.000" << 1000.0;
    QTest::newRow("it: groups and decimals") << "it_IT"
                                             << "1.000,5" << 1000.5;
    QTest::newRow("it: two groups") << "it_IT"
                                    << "-1.000.000" << -1000000.0;
    // The English decimal point in a place where it can be a group separator is one.
    QTest::newRow("it: English decimals read as groups") << "it_IT"
                                                         << "1.500" << 1500.0;
    QTest::newRow("it: exponent") << "it_IT"
                                  << "1e3" << 1000.0;
    QTest::newRow("it: capital exponent") << "it_IT"
                                          << "1E3" << 1000.0;
    // The comma is the decimal sign and the exponent applies to the whole number: -2.5 times 10 to
    // the -3 is -0.0025.
    QTest::newRow("it: decimals and exponent") << "it_IT"
                                               << "-2,5E-3" << -0.0025;
    // A decimal comma needs no digit after it in Italian. The same text is refused in English,
    // where the comma is a group separator.
    QTest::newRow("it: trailing comma") << "it_IT"
                                        << "5," << 5.0;
    QTest::newRow("it: leading comma") << "it_IT"
                                       << ",5" << 0.5;
    // The check uses ==, for which -0.0 equals 0.0, so this row does not settle the sign of the
    // zero.
    QTest::newRow("it: minus zero") << "it_IT"
                                    << "-0" << 0.0;

    QTest::newRow("en: integer") << "en_US"
                                 << "86" << 86.0;
    QTest::newRow("en: negative") << "en_US"
                                  << "-27" << -27.0;
    QTest::newRow("en: decimal point") << "en_US"
                                       << "0.53" << 0.53;
    QTest::newRow("en: blanks around") << "en_US"
                                       << " 5  " << 5.0;
    QTest::newRow("en: group separator") << "en_US"
                                         << "1,000" << 1000.0;
    QTest::newRow("en: groups and decimals") << "en_US"
                                             << "1,000.5" << 1000.5;
    QTest::newRow("en: Italian decimals read as groups") << "en_US"
                                                         << "1,500" << 1500.0;
    QTest::newRow("en: exponent") << "en_US"
                                  << "1e3" << 1000.0;
    QTest::newRow("en: decimals and exponent") << "en_US"
                                               << "1.5e3" << 1500.0;

    QTest::newRow("C: decimal point") << "C"
                                      << "1.11" << 1.11;
    QTest::newRow("C: group separator") << "C"
                                        << "1,000" << 1000.0;
    QTest::newRow("C: exponent") << "C"
                                 << "-1.5E-2" << -0.015;
    // Close to the upper limit of a double, about 1.8e308, yet still finite; 1e400 in the refused
    // texts lies beyond it.
    for (const char* locale : {"it_IT", "en_US"}) {
        // The prefix keeps row names distinct between the locales, so a failure names the one it
        // came from.
        const QByteArray p = QByteArray(locale) + ": ";
        QTest::newRow(p + "a large magnitude") << locale << "1e308" << 1e308;
        QTest::newRow(p + "a large negative magnitude") << locale << "-1e308" << -1e308;
    }
}

void NumbersTest::numericTexts() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, value);
    QLocale::setDefault(localeNamed(locale));
    QVERIFY(engine::IsNumeric(text));
    // Exact comparison, without tolerance. An empty optional never equals a value, so a refused
    // text fails here too.
    QVERIFY2(engine::NumberOf(text) == value, qPrintable(readAs(text)));
}

// The loop holds texts refused in all three locales; the rows after it are refused because of one
// locale's separators.
void NumbersTest::refusedTexts_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    for (const char* locale : {"it_IT", "en_US", "C"}) {
        const QString l = QString::fromLatin1(locale);
        const QByteArray p = QByteArray(locale) + ": ";
        QTest::newRow(p + "empty") << l << "";
        QTest::newRow(p + "blanks only") << l << "   ";
        QTest::newRow(p + "letters") << l << "abc";
        QTest::newRow(p + "number then letters") << l << "5x";
        QTest::newRow(p + "two signs") << l << "--1";
        QTest::newRow(p + "hexadecimal") << l << "0x10";
        // Blanks are dropped at the ends only; one between digits is not taken as a group
        // separator.
        QTest::newRow(p + "blank inside") << l << "1 000";
        // Refused in Italian as well, where the dots would be group separators but are not
        // followed by three digits.
        QTest::newRow(p + "two decimal points") << l << "1.2.3";
        // Values that are not finite: nothing can be drawn from them.
        QTest::newRow(p + "nan") << l << "nan";
        QTest::newRow(p + "NaN") << l << "NaN";
        QTest::newRow(p + "inf") << l << "inf";
        QTest::newRow(p + "-inf") << l << "-inf";
        QTest::newRow(p + "overflowing exponent") << l << "1e400";
        QTest::newRow(p + "negative overflow") << l << "-1e400";
        // Too small for a double: the regional reader reports it as a failure, and the program
        // treats it as any other text that is not a number.
        QTest::newRow(p + "underflowing exponent") << l << "1e-400";
        // Far too long to be a double, or no number at all.
        QTest::newRow(p + "5000 digits") << l << QString(5000, QLatin1Char('7'));
        QTest::newRow(p + "5000 letters") << l << QString(5000, QLatin1Char('x'));
        // Digits of other scripts are not read as numbers.
        QTest::newRow(p + "Arabic-Indic digit") << l << QStringLiteral("\u0663");
        QTest::newRow(p + "Arabic-Indic digits 12") << l << QStringLiteral("\u0661\u0662");
    }
    // One digit after the dot cannot be a group, so this is refused, while "1.500" reads as 1500.
    QTest::newRow("it: English decimal point") << "it_IT"
                                               << "1.5";
    QTest::newRow("it: English decimals and exponent") << "it_IT"
                                                       << "1.5e3";
    // In Italian the comma starts the decimals, and no group separator may follow it.
    QTest::newRow("it: English groups") << "it_IT"
                                        << "1,000.5";
    // The middle group has two digits instead of three.
    QTest::newRow("it: misplaced groups") << "it_IT"
                                          << "12.34.567";
    QTest::newRow("en: Italian decimal comma") << "en_US"
                                               << "1,5";
    QTest::newRow("en: Italian groups") << "en_US"
                                        << "1.000,5";
    QTest::newRow("en: trailing comma") << "en_US"
                                        << "5,";
    QTest::newRow("C: Italian decimal comma") << "C"
                                              << "0,51";
}

void NumbersTest::refusedTexts() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale::setDefault(localeNamed(locale));
    // Both functions must refuse the text, so that IsNumeric never disagrees with what NumberOf
    // returns.
    QVERIFY(!engine::IsNumeric(text));
    QVERIFY2(!engine::NumberOf(text), qPrintable(readAs(text)));
}

void NumbersTest::textOfAValue_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("it: 0.53") << "it_IT" << 0.53 << "0,53";
    QTest::newRow("it: 0.71") << "it_IT" << 0.71 << "0,71";
    QTest::newRow("it: 1.11") << "it_IT" << 1.11 << "1,11";
    QTest::newRow("it: 0.51") << "it_IT" << 0.51 << "0,51";
    QTest::newRow("it: -27") << "it_IT" << -27.0 << "-27";
    // Twelve significant digits, fewer than the fifteen written, so nothing is rounded; the
    // thousands stay ungrouped although the reader accepts groups.
    QTest::newRow("it: no group separator") << "it_IT" << 146367.359375 << "146367,359375";
    // The sum is 0.30000000000000004 in double; rounding to fifteen digits leaves 0.3.
    QTest::newRow("it: sum with binary noise") << "it_IT" << 0.1 + 0.2 << "0,3";
    QTest::newRow("it: fifteen digits") << "it_IT" << 1.0 / 3.0 << "0,333333333333333";
    // Computed from the window's own constants, so a change to the step or the start shows up
    // here.
    QTest::newRow("it: scroll factor 0.69")
        << "it_IT" << 9 * windows::Form2::kFactorStep + windows::Form2::kStartFactor << "0,69";
    // Written out, 1e20 has 21 digits, more than the fifteen allowed, so the text takes an
    // exponent.
    QTest::newRow("it: large") << "it_IT" << 1e20 << "1E+20";
    QTest::newRow("it: small") << "it_IT" << 1e-5 << "1E-05";
    // The sign of a negative zero is dropped.
    QTest::newRow("it: minus zero") << "it_IT" << -0.0 << "0";

    QTest::newRow("en: 0.53") << "en_US" << 0.53 << "0.53";
    QTest::newRow("en: 0.71") << "en_US" << 0.71 << "0.71";
    QTest::newRow("en: 1.11") << "en_US" << 1.11 << "1.11";
    QTest::newRow("en: 0.51") << "en_US" << 0.51 << "0.51";
    QTest::newRow("en: -27") << "en_US" << -27.0 << "-27";
    QTest::newRow("en: no group separator") << "en_US" << 146367.359375 << "146367.359375";
    QTest::newRow("en: sum with binary noise") << "en_US" << 0.1 + 0.2 << "0.3";
    QTest::newRow("en: large") << "en_US" << 1e20 << "1E+20";

    QTest::newRow("C: 0.53") << "C" << 0.53 << "0.53";
    QTest::newRow("C: -27") << "C" << -27.0 << "-27";
    QTest::newRow("C: no group separator") << "C" << 146367.359375 << "146367.359375";
    // The C locale writes a small e where the Italian and English ones write a capital.
    QTest::newRow("C: large") << "C" << 1e20 << "1e+20";
}

void NumbersTest::textOfAValue() {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, text);
    QLocale::setDefault(localeNamed(locale));
    QCOMPARE(engine::Str(value), text);
}

void NumbersTest::theTextOfAValueReadsBackAsTheValue_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    for (const char* locale : {"it_IT", "en_US", "C"}) {
        const QByteArray p = QByteArray(locale) + ": ";
        const QString l = QString::fromLatin1(locale);
        QTest::newRow(p + "0.53") << l << 0.53;
        QTest::newRow(p + "-27") << l << -27.0;
        QTest::newRow(p + "146367.359375") << l << 146367.359375;
        // Seven digits before the decimals: the text would hold two group separators if Str wrote
        // them.
        QTest::newRow(p + "1234567.25") << l << 1234567.25;
        QTest::newRow(p + "-2.5e-7") << l << -2.5e-7;
        // 15 digits round these past the double range; found by fuzzing.
        QTest::newRow(p + "largest double") << l << std::numeric_limits<double>::max();
        QTest::newRow(p + "lowest double") << l << std::numeric_limits<double>::lowest();
    }
}

void NumbersTest::theTextOfAValueReadsBackAsTheValue() {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QLocale::setDefault(localeNamed(locale));
    const QString text = engine::Str(value);
    // Checked before reading back, because value_or(0.0) turns a refusal into a plain 0.
    QVERIFY2(engine::IsNumeric(text), qPrintable(text));
    // Good to the 15 digits written: half a unit of the 15th is 5e-15 of the value.
    const double back = engine::NumberOf(text).value_or(0.0);
    // The tolerance scales with the value: for -27 it is 1.35e-13. No value in the table is zero,
    // so the 0.0 fallback cannot pass.
    QVERIFY2(std::abs(back - value) <= 5e-15 * std::abs(value), qPrintable(readAs(text)));
}

// 1e-310 lies below the smallest normal double, about 2.2e-308, but can still be stored with fewer
// bits. It must be read, unlike 1e-400, which is too small even for that.
void NumbersTest::aDenormalIsNumeric() {
    QLocale::setDefault(QLocale(QStringLiteral("it_IT")));
    QVERIFY(engine::IsNumeric(QStringLiteral("1e-310")));
    const double value = engine::NumberOf(QStringLiteral("1e-310")).value_or(0.0);
    // Above zero shows that the value was neither refused nor flushed to 0; the next check, below
    // min(), shows that it is denormal.
    QVERIFY(value > 0.0);
    QVERIFY(value < std::numeric_limits<double>::min());
}

// Needs no GUI application: the form's header is used only for its constants.
QTEST_GUILESS_MAIN(NumbersTest)
#include "numbers_test.moc"
