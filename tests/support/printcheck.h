#pragma once

// Reading back a printed ranking: the words of a PDF with their boxes in
// millimetres (pdftotext -bbox) and the fonts it uses (pdffonts), and the
// check of the worked example's words against their places on the page.

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace printcheck {

constexpr double kMmPerPt = 25.4 / 72.0;
constexpr double kTolerance = 0.2; // mm

struct Word {
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0; // mm from the page's top left
    QString text;
};

inline QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// The words of a PDF, page by page, each page top to bottom as pdftotext
// gives them. Fails the test when pdftotext cannot read the file.
inline QList<Word> readWords(const QString &pdf, int *pages = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("pdftotext failed on %s: %s", qPrintable(pdf),
                 p.readAllStandardError().constData());
        return {};
    }
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        "<page [^>]*>|<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
        "yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<Word> words;
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        Word w;
        w.page = page;
        w.x0 = m.captured(1).toDouble() * kMmPerPt;
        w.y0 = m.captured(2).toDouble() * kMmPerPt;
        w.x1 = m.captured(3).toDouble() * kMmPerPt;
        w.y1 = m.captured(4).toDouble() * kMmPerPt;
        w.text = unescape(m.captured(5));
        words.append(w);
    }
    if (pages)
        *pages = page + 1;
    return words;
}

// The names of the fonts of a PDF, subset prefixes ("ABCDEF+") removed.
inline QStringList readFontNames(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList names;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i) { // after the heading and the rule
        QString name = lines.at(i).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (name.isEmpty())
            continue;
        const int plus = name.indexOf(QLatin1Char('+'));
        if (plus == 6)
            name = name.mid(plus + 1);
        names << name;
    }
    return names;
}

// A word expected on the printed page: its text, its start in mm from the
// left edge of the printable area, the line it stands on and its font size.
struct Expected {
    QString text;
    double xMm;
    int line; // 0-based index among the lines that carry words
    int sizePt;
};

inline double pitchMm(int sizePt)
{
    return 0.6 * sizePt * kMmPerPt;
}

// The words of the ranking of SPORT JEUNES MALES with a comma separator.
inline QList<Expected> workedExampleWords()
{
    const double t = 14 * pitchMm(14); // the title's zone step
    const double p14 = pitchMm(14);
    const double p12 = pitchMm(12);
    return {
        {QStringLiteral("CLASSEMENT"), t, 0, 14},
        {QStringLiteral("SPORT"), t + 11 * p14, 0, 14},
        {QStringLiteral("JEUNES"), t + 17 * p14, 0, 14},
        {QStringLiteral("MALES"), t + 24 * p14, 0, 14},
        {QStringLiteral("NOM"), 6 * p12, 1, 12},
        {QStringLiteral("et"), 10 * p12, 1, 12},
        {QString::fromUtf8("Prénom"), 13 * p12, 1, 12},
        {QString::fromUtf8("Localité"), 65, 1, 12},
        {QStringLiteral("Pigeon"), 120, 1, 12},
        {QString::fromUtf8("région"), 152 + p12, 1, 12},
        {QStringLiteral("points"), 152 + 9 * p12, 1, 12},
        {QStringLiteral("1"), 3 * p12, 2, 12},
        {QStringLiteral("NOM-A"), 6 * p12, 2, 12},
        {QStringLiteral("LIEU-A"), 65, 2, 12},
        {QStringLiteral("P-0001"), 120, 2, 12},
        {QStringLiteral("3"), 160, 2, 12},
        {QStringLiteral("145,5"), 168 + 2 * p12, 2, 12},
        {QStringLiteral("2"), 3 * p12, 3, 12},
        {QStringLiteral("NOM-B"), 6 * p12, 3, 12},
        {QStringLiteral("LIEU-B"), 65, 3, 12},
        {QStringLiteral("P-0002"), 120, 3, 12},
        {QStringLiteral("12"), 160, 3, 12},
        {QStringLiteral("120"), 168 + 4 * p12, 3, 12},
        {QStringLiteral("3"), 3 * p12, 4, 12},
        {QStringLiteral("NOM-C"), 6 * p12, 4, 12},
        {QStringLiteral("LIEU-A"), 65, 4, 12},
        {QStringLiteral("P-0003"), 120, 4, 12},
        {QStringLiteral("3"), 160, 4, 12},
        {QStringLiteral("120"), 168 + 4 * p12, 4, 12},
    };
}

// The words of one page grouped into lines (words whose boxes share their
// bottom), lines top to bottom and words left to right.
inline QList<QList<Word>> linesOf(const QList<Word> &words, int page)
{
    QList<QList<Word>> lines;
    for (const Word &w : words) {
        if (w.page != page)
            continue;
        auto line = std::find_if(lines.begin(), lines.end(), [&](const QList<Word> &l) {
            return std::abs(l.first().y1 - w.y1) <= kTolerance;
        });
        if (line == lines.end())
            lines.append({w});
        else
            line->append(w);
    }
    std::sort(lines.begin(), lines.end(),
              [](const QList<Word> &a, const QList<Word> &b) { return a.first().y1 < b.first().y1; });
    for (QList<Word> &l : lines)
        std::sort(l.begin(), l.end(), [](const Word &a, const Word &b) { return a.x0 < b.x0; });
    return lines;
}

// Checks a one-page printout of the worked example whose printable area
// starts at (leftMm, topMm) of the page: every word and nothing else, each
// at its place within the tolerance and as wide as its characters at the
// pitch of its size; lines in order, the entry lines one line height apart
// and the empty lines keeping their places.
inline void checkWorkedExample(const QList<Word> &words, double leftMm, double topMm)
{
    const QList<Expected> expected = workedExampleWords();
    for (const Word &w : words)
        QVERIFY2(w.page == 0, qPrintable(w.text));
    const QList<QList<Word>> lines = linesOf(words, 0);
    QCOMPARE(lines.size(), 5);

    int next = 0;
    for (int l = 0; l < lines.size(); ++l) {
        for (const Word &w : lines.at(l)) {
            QVERIFY2(next < expected.size(), qPrintable(w.text));
            const Expected &e = expected.at(next++);
            const QString where =
                QStringLiteral("line %1 word \"%2\" at %3..%4 mm, expected \"%5\" at %6 mm")
                    .arg(l).arg(w.text).arg(w.x0 - leftMm).arg(w.x1 - leftMm).arg(e.text)
                    .arg(e.xMm);
            QVERIFY2(e.line == l && w.text == e.text, qPrintable(where));
            QVERIFY2(std::abs(w.x0 - leftMm - e.xMm) <= kTolerance, qPrintable(where));
            const double width = e.text.size() * pitchMm(e.sizePt);
            QVERIFY2(std::abs((w.x1 - w.x0) - width) <= kTolerance, qPrintable(where));
            QVERIFY2(w.y0 >= topMm - kTolerance, qPrintable(where));
        }
    }
    QCOMPARE(next, expected.size());

    QList<double> bottom;
    for (const QList<Word> &l : lines)
        bottom << l.first().y1;
    const double step = bottom[3] - bottom[2];
    QVERIFY(step > 12 * kMmPerPt * 0.9); // at least about the font size
    QVERIFY(std::abs((bottom[4] - bottom[3]) - step) <= kTolerance);
    // Heads, an empty line, then the first entry.
    QVERIFY(std::abs((bottom[2] - bottom[1]) - 2 * step) <= kTolerance);
    // Title, an empty 12-point line, then the heads.
    QVERIFY(bottom[1] - bottom[0] > 1.8 * step);
    // The title comes after an empty 14-point line: its top is well below
    // the top of the printable area.
    QVERIFY(lines.first().first().y0 - topMm > 14 * kMmPerPt * 0.9);
}

} // namespace printcheck
