#include "gui/print/rankingprinter.h"

#include "core/data/durablewrite.h"
#include "core/print/pagepainter.h"
#include "core/print/pdfpainting.h"
#include "gui/dialogs/dialogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>


#ifdef MERVANDES_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace {

PrinterTarget *g_target = nullptr;

const QString kTitle = QStringLiteral("CLASSEMENT");

// Writes the page as a PDF at path, laid out as the default PDF printer
// lays it out (its page, margins and resolution), through the checked
// writer of documents: a complete new file replaces the earlier one, or
// the earlier one stays as it was. False with the French cause.
bool writeRankingPdf(const RankingPage &page, const QString &docName, const QString &path, QString *error)
{
    QPrinter model(QPrinter::HighResolution);
    model.setOutputFormat(QPrinter::PdfFormat);
    model.setPageOrientation(QPageLayout::Portrait);
    const QPageLayout layout = model.pageLayout();
    const int resolution = model.resolution();
    return categoryfile::writeDocument(
        path,
        [&](QIODevice &device) {
            return paintPdf(device, docName, layout, resolution,
                            [&](PdfPainting &pdf) { return pdf.pages.paint(page.lines); });
        },
        error);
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

bool paintRankingPage(QPrinter &printer, const RankingPage &page)
{
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(false); // origin at the top left of the printable area
    if (!printer.isValid())
        return false;

    QPainter painter;
    if (!painter.begin(&printer))
        return false;

    PagePainter pages(painter, printer.resolution() / 25.4,
                      printer.pageRect(QPrinter::DevicePixel).height(),
                      [&printer] { return printer.newPage(); });
    if (!pages.paint(page.lines)) {
        printer.abort(); // no half document goes out
        painter.end();
        return false;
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
    QString error;
    if (writeRankingPdf(page, docName, path, &error)) {
        Dialogs::instance().message(
            parent,
            reason + QStringLiteral("\nLe classement a été enregistré dans le fichier :\n") + shown,
            kTitle, QMessageBox::Information);
    } else {
        Dialogs::instance().message(
            parent,
            reason
                + QStringLiteral("\nLe classement n'a pas pu être enregistré dans le fichier :\n")
                + shown + QStringLiteral("\n(%1)").arg(error),
            kTitle, QMessageBox::Critical);
    }
}
