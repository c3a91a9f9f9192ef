#include "gui/print/rankingprinter.h"

#include "core/platform/replacefile.h"
#include "gui/dialogs/dialogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>
#include <QTemporaryFile>


#ifdef MERVANDES_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace {

PrinterTarget *g_target = nullptr;

const QString kTitle = QStringLiteral("CLASSEMENT");

// A PDF is complete when its last bytes hold the end-of-file marker.
bool looksComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    file.seek(qMax<qint64>(0, file.size() - 1024));
    return file.readAll().contains("%%EOF");
}

// Replaces a file by another one; the old one stays until the new one is in
// place where the system allows it.
bool replaceFile(const QString &from, const QString &to)
{
    int code = 0;
    if (platform::replaceFile(from, to, &code))
        return true;
    // File systems that cannot replace a file in one step.
    return QFile::exists(to) && QFile::remove(to) && QFile::rename(from, to);
}

// Writes the page as a PDF at path. It is written under a temporary name in
// the same folder and takes its name only once complete, so that a failure
// leaves neither a half-written file nor a damaged earlier one.
bool writeRankingPdf(const RankingPage &page, const QString &docName, const QString &path)
{
    const QFileInfo target(path);
    QTemporaryFile temp(target.dir().filePath(QStringLiteral(".classement-XXXXXX.pdf")));
    if (!temp.open())
        return false;
    const QString tempName = temp.fileName();
    temp.close();

    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(tempName);
        printer.setDocName(docName);
        if (!paintRankingPage(printer, page))
            return false;
    }
    if (!looksComplete(tempName))
        return false;
    QFile::setPermissions(tempName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                        | QFile::ReadOther);
    if (!replaceFile(tempName, path))
        return false;
    temp.setAutoRemove(false);
    return true;
}

// Whether ending a painter on this printer submits a job to a CUPS queue:
// Qt's CUPS print engine does so for a native printer with no output file.
bool submitsToCups(const QPrinter &printer)
{
#ifdef MERVANDES_HAVE_CUPS
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty();
#else
    Q_UNUSED(printer);
    return false;
#endif
}

// Qt's CUPS print engine submits the document with cupsPrintFile() inside
// QPainter::end(), on the painting thread, and drops the answer: a queue
// that refuses the job (not accepting jobs, scheduler gone, not allowed)
// would lose the document without a word. libcups keeps the status of the
// last request of each thread, so the answer is read back after the end.
//
// The job counts as taken only when that status is exactly successful-ok.
// cupsPrintFile() keeps a job only when the transfer of the document is
// answered with successful-ok; on any other answer, or when an earlier step
// fails, it cancels the job and leaves that answer or failure as the status.
// Before the end, the status is set to a failure of this program's own
// (markNothingSubmitted), so that an end that submits nothing, or submits
// from another thread, cannot read as success left by an earlier, unrelated
// request of this thread: it reads as refused, and the PDF is written.
//
// Left unseen: a connection that breaks between the creation of the job and
// the transfer without libcups recording a status; libcups cancels the job
// but the status still holds the creation's success. Only the job id, which
// Qt drops, would tell.

void markNothingSubmitted()
{
#ifdef MERVANDES_HAVE_CUPS
    // libcups has no call to set the status; validating an attribute that
    // is not valid sets it to client-error-bad-request, locally.
    ipp_t *ipp = ippNew();
    ipp_attribute_t *attr = ippAddString(ipp, IPP_TAG_OPERATION, IPP_TAG_KEYWORD,
                                         "x-mervandes-not-submitted", nullptr, "not submitted");
    ippValidateAttribute(attr);
    ippDelete(ipp);
#endif
}

bool cupsTookTheJob()
{
#ifdef MERVANDES_HAVE_CUPS
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_OK)
        return true;
    qWarning("The print queue did not take the ranking: %s (0x%04x)", cupsLastErrorString(),
             unsigned(status));
    return false;
#else
    return true;
#endif
}

// What painting needs of one font size, set up once per size.
struct SizeSetup {
    QFont font;
    QRawFont raw;        // the font's own glyphs, for whole lines at once
    double pitch = 0.0;  // the layout's character width, in device units
    double height = 0.0;
    double ascent = 0.0;
    double lineSpacing = 0.0;
    QHash<char16_t, quint32> glyphs; // character -> glyph (0: not plain)
};

// The glyph of a character that can be printed on its own, without text
// layout: a left-to-right Latin or common character the font holds, not a
// mark, control or surrogate. 0 when it needs the text layout.
quint32 plainGlyph(SizeSetup &setup, QChar c)
{
    auto it = setup.glyphs.constFind(c.unicode());
    if (it != setup.glyphs.cend())
        return *it;
    quint32 glyph = 0;
    const QChar::Script script = c.script();
    const QChar::Direction dir = c.direction();
    const QChar::Category cat = c.category();
    const bool plain = !c.isSurrogate()
        && (script == QChar::Script_Latin || script == QChar::Script_Common)
        && (dir == QChar::DirL || dir == QChar::DirEN || dir == QChar::DirES
            || dir == QChar::DirET || dir == QChar::DirCS || dir == QChar::DirON
            || dir == QChar::DirWS)
        && cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining
        && cat != QChar::Mark_Enclosing && cat != QChar::Other_Control
        && cat != QChar::Other_Format && cat != QChar::Other_NotAssigned
        && cat != QChar::Other_PrivateUse && cat != QChar::Other_Surrogate;
    if (plain) {
        int n = 1;
        setup.raw.glyphIndexesForChars(&c, 1, &glyph, &n);
        if (n != 1)
            glyph = 0;
    }
    setup.glyphs.insert(c.unicode(), glyph);
    return glyph;
}

// Adds the glyphs of a text starting at x to a run, one character per
// pitch; spaces take their place but print nothing. False, with nothing
// added, when a character needs the text layout.
bool appendPlainText(const QString &text, double x, double baseline, SizeSetup &setup,
                     QList<quint32> &glyphs, QList<QPointF> &positions)
{
    const qsizetype start = glyphs.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' '))
            continue;
        const quint32 glyph = plainGlyph(setup, c);
        if (glyph == 0) {
            glyphs.resize(start);
            positions.resize(start);
            return false;
        }
        glyphs.append(glyph);
        positions.append(QPointF(x + i * setup.pitch, baseline));
    }
    return true;
}

} // namespace

std::unique_ptr<QPrinter> PrinterTarget::createPrinter()
{
    if (QPrinterInfo::defaultPrinter().isNull())
        return nullptr;
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

PrinterTarget &PrinterTarget::instance()
{
    static PrinterTarget system;
    return g_target ? *g_target : system;
}

void PrinterTarget::setInstance(PrinterTarget *target)
{
    g_target = target;
}

QFont rankingFont(int pointSize)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    font.setPointSize(pointSize);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (!QFontInfo(font).fixedPitch())
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    return font;
}

bool paintRankingPage(QPrinter &printer, const RankingPage &page)
{
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(false); // origin at the top left of the printable area
    if (!printer.isValid())
        return false;

    QPainter painter;
    if (!painter.begin(&printer))
        return false;

    const double unitsPerMm = printer.resolution() / 25.4;
    const double pageHeight = printer.pageRect(QPrinter::DevicePixel).height();

    QMap<int, SizeSetup> sizes;
    int fontSize = -1;
    SizeSetup *setup = nullptr;

    QList<quint32> glyphs;
    QList<QPointF> positions;

    double top = 0.0; // top of the next line
    for (qsizetype index = 0; index < page.lines.size(); ++index) {
        const PageLine &line = page.lines.at(index);
        if (line.fontSizePt != fontSize) {
            auto it = sizes.find(line.fontSizePt);
            if (it == sizes.end()) {
                SizeSetup s;
                painter.setFont(rankingFont(line.fontSizePt));
                s.font = painter.font();
                s.raw = QRawFont::fromFont(s.font);
                s.pitch = characterWidthMm(line.fontSizePt) * unitsPerMm;
                const QFontMetricsF metrics(s.font, &printer);
                s.height = metrics.height();
                s.ascent = metrics.ascent();
                s.lineSpacing = metrics.lineSpacing();
                it = sizes.insert(line.fontSizePt, s);
            } else {
                painter.setFont(it->font);
            }
            fontSize = line.fontSizePt;
            setup = &*it;
        }

        // A line that no longer fits goes on at the top of the next page,
        // and so does an entry whose continuation lines no longer fit with
        // its first line, unless it is taller than a whole page. The
        // continuation lines have the size of the first one.
        double needed = setup->height;
        if (!line.continuesEntry) {
            qsizetype more = 0;
            while (index + more + 1 < page.lines.size()
                   && page.lines.at(index + more + 1).continuesEntry)
                ++more;
            const double entryHeight = more * setup->lineSpacing + setup->height;
            if (entryHeight <= pageHeight)
                needed = entryHeight;
        }
        if (top > 0.0 && top + needed > pageHeight) {
            if (!printer.newPage()) {
                printer.abort(); // no half document goes out
                painter.end();
                return false;
            }
            top = 0.0;
        }

        // The plain items of the line (characters of the font, left to
        // right, no shaping) go out together as one run of glyphs, each
        // character at its place on the layout's pitch; spaces print
        // nothing. Anything else is drawn as text, by Qt's text layout.
        const double baseline = top + setup->ascent;
        glyphs.clear();
        positions.clear();
        for (const PageItem &item : line.items) {
            if (item.kind != PageItem::Text || item.text.isEmpty())
                continue;
            const double x = item.xMm * unitsPerMm;
            if (!appendPlainText(item.text, x, baseline, *setup, glyphs, positions))
                painter.drawText(QPointF(x, baseline), item.text);
        }
        if (!glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(setup->raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        top += setup->lineSpacing;
    }

    // Ending hands the document to the printer; a printer that does not take
    // it fails here. Qt's CUPS engine does not report a job the queue
    // refuses, so libcups is asked (see cupsTookTheJob).
    const bool cups = submitsToCups(printer);
    if (cups)
        markNothingSubmitted();
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return false;
    return !cups || cupsTookTheJob();
}

QString rankingPdfFileName(const QString &caption)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString safe = caption;
    for (QChar &c : safe) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    const QString prefix = QStringLiteral("CLASSEMENT ");
    const QString suffix = QStringLiteral(".pdf");
    // Keep the name within the 255 bytes most file systems allow.
    while (!safe.isEmpty() && QFile::encodeName(prefix + safe + suffix).size() > 255)
        safe.chop(1);
    QString name = prefix + safe + suffix;
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

void printRanking(QWidget *parent, const RankingPage &page, const QString &caption,
                  const QString &yearFolder)
{
    const QString docName = QStringLiteral("CLASSEMENT ") + caption;

    bool hadPrinter = false;
    {
        std::unique_ptr<QPrinter> printer = PrinterTarget::instance().createPrinter();
        if (printer) {
            hadPrinter = true;
            printer->setDocName(docName);
            if (paintRankingPage(*printer, page))
                return; // sent: nothing is shown
        }
    }

    // No printer, or the printer did not take the document: the page goes
    // into a PDF in the year folder instead of being lost.
    const QString path = QDir(yearFolder).absoluteFilePath(rankingPdfFileName(caption));
    const QString shown = QDir::toNativeSeparators(path);
    const QString reason = hadPrinter
        ? QStringLiteral("L'imprimante n'a pas accepté le document.")
        : QStringLiteral("Aucune imprimante n'est installée.");
    if (writeRankingPdf(page, docName, path)) {
        Dialogs::instance().message(
            parent,
            reason + QStringLiteral("\nLe classement a été enregistré dans le fichier :\n") + shown,
            kTitle, QMessageBox::Information);
    } else {
        Dialogs::instance().message(
            parent,
            reason
                + QStringLiteral("\nLe classement n'a pas pu être enregistré dans le fichier :\n")
                + shown,
            kTitle, QMessageBox::Critical);
    }
}
