#include "desktopseams.h"

#include "apperror.h"
#include "appexit.h"
#include "filechooser.h"
#include "printtarget.h"
#include "prompter.h"
#include "shellopener.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStyle>
#include <QTextDocument>
#include <QAbstractFileIconProvider>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace {

// Turns the original filter form "Name (*.ext)|*.ext" into the one Qt's dialogs read.
QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    if (out.isEmpty())
        return filter;
    return out.join(QStringLiteral(";;"));
}

// A run of lines that hold tabs is a table, as the import summary lists the balances it refused:
// a tab moves on to the next tab stop, so a cell one stop wider than the same column's cell on the
// line above would push the rest of its line a stop further. Shown as a table instead, each column
// starts at one place, after the widest cell before it.
struct Columns
{
    static QStringList cells(const QString& line) { return line.split(QLatin1Char('\t')); }
    // Room between two columns.
    static int gap(const QFontMetrics& metrics) { return 2 * metrics.averageCharWidth(); }

    // How wide a run of tabbed lines is shown: the widest cell of each column and the gaps.
    static int width(const QFontMetrics& metrics, const QStringList& run)
    {
        QList<int> widest;
        for (const QString& line : run) {
            const QStringList row = cells(line);
            widest.resize(std::max(widest.size(), row.size()));
            for (qsizetype c = 0; c < row.size(); ++c)
                widest[c] = std::max(widest[c], metrics.horizontalAdvance(row[c]));
        }
        int total = 0;
        for (const int w : std::as_const(widest))
            total += w;
        return total + gap(metrics) * int(std::max<qsizetype>(widest.size() - 1, 0));
    }

    // The text as rich text with each run of tabbed lines a table; the other lines as they stand,
    // their blanks kept.
    static QString html(const QFontMetrics& metrics, const QString& text)
    {
        QString html;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size();) {
            if (!lines[i].contains(QLatin1Char('\t'))) {
                const QString line = lines[i++];
                html += QStringLiteral("<p style=\"margin:0; white-space:pre-wrap\">%1</p>")
                            .arg(line.isEmpty() ? QStringLiteral("&nbsp;") : line.toHtmlEscaped());
                continue;
            }
            html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
            for (; i < lines.size() && lines[i].contains(QLatin1Char('\t')); ++i) {
                html += QStringLiteral("<tr>");
                const QStringList row = cells(lines[i]);
                for (qsizetype c = 0; c < row.size(); ++c)
                    html += QStringLiteral("<td style=\"white-space:pre; padding-right:%1px\">%2</td>")
                                .arg(c + 1 < row.size() ? gap(metrics) : 0)
                                .arg(row[c].toHtmlEscaped());
                html += QStringLiteral("</tr>");
            }
            html += QStringLiteral("</table>");
        }
        return html;
    }
};

// A text that brings its own line breaks (the system's warnings are laid out at about eighty
// characters) is shown with exactly those lines: the box would otherwise wrap each line a second
// time at its own, narrower width, leaving a word or two alone on a line mid-sentence. The label
// is made as wide as the longest line when the box has room for it; a text whose lines are wider
// than that (paragraphs with blank lines between them) is wrapped by the box like any paragraph.
// Tabbed lines are shown as columns.
void setOwnLines(QMessageBox& box, const QString& text)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QFontMetrics metrics(label ? label->font() : box.font());
    if (text.contains(QLatin1Char('\t'))) {
        box.setTextFormat(Qt::RichText);
        box.setText(Columns::html(metrics, text));
    } else {
        box.setText(text);
    }
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    if (!label || !screen || !text.contains(QLatin1Char('\n')))
        return;
    int widest = 0;
    QStringList run; // tabbed lines in a row
    const auto endRun = [&] {
        if (!run.isEmpty())
            widest = std::max(widest, Columns::width(metrics, run));
        run.clear();
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1Char('\t'))) {
            run << line;
            continue;
        }
        endRun();
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    endRun();
    // A little slack, as the label's layout rounds each line's width up.
    widest += metrics.averageCharWidth();
    // The widest box the message box allows itself on this screen, less its icon and margins.
    const int screenWidth = screen->availableGeometry().width();
    const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    if (widest <= boxLimit - 150)
        label->setMinimumWidth(widest);
}

class MessageBoxPrompter final : public Prompter
{
public:
    Answer ask(const Message& m) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(m.title);
        // A label shows CR LF as two breaks. A text too long for the screen (a long list of
        // refused rows) shows its beginning, and the whole of it under "Show Details...", so the
        // buttons stay on screen.
        QString text = m.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString details = m.details;
        constexpr int kMaxLines = 25;
        if (text.count(QLatin1Char('\n')) >= kMaxLines && details.isEmpty()) {
            details = text;
            text = text.section(QLatin1Char('\n'), 0, kMaxLines - 6) +
                   QStringLiteral("\n...\n\nThe whole text is under \"Show Details...\".");
        }
        setOwnLines(box, text);
        if (!details.isEmpty())
            box.setDetailedText(details);
        switch (m.icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (m.buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // A message shown during work under the wait cursor (a report that failed while it was
        // read) waits for the user: the arrow while it shows, the wait cursor again after it.
        const bool busy = QGuiApplication::overrideCursor() != nullptr;
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        const int answer = box.exec();
        if (busy)
            QGuiApplication::restoreOverrideCursor();
        switch (answer) {
        case QMessageBox::Yes: return Yes;
        case QMessageBox::No: return No;
        case QMessageBox::Cancel: return Cancel;
        default: return m.buttons == Buttons::YesNo ? No : Ok;
        }
    }
};

// Names a listed file's type and icon by its name alone. Qt's own provider reads each file's
// first bytes to learn its type; closing that descriptor of a database file that this process
// has connected would drop every lock the database holds on it, and another program could then delete
// the journal the connection still writes to.
class NameOnlyIconProvider final : public QAbstractFileIconProvider
{
public:
    QIcon icon(IconType type) const override
    {
        return QApplication::style()->standardIcon(type == Folder || type == Drive ? QStyle::SP_DirIcon
                                                                                   : QStyle::SP_FileIcon);
    }
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QMimeType mime = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        return mime.isDefault() ? QStringLiteral("File") : mime.comment();
    }

private:
    QMimeDatabase m_mimeTypes;
};

class DialogFileChooser final : public FileChooser
{
public:
    QString openFile(const QString& title, const QString& startPath, const QString& filter) override
    {
        return run(title, startPath, filter, QFileDialog::AcceptOpen);
    }
    QString saveFile(const QString& title, const QString& startPath, const QString& filter) override
    {
        return run(title, startPath, filter, QFileDialog::AcceptSave);
    }

private:
    QString run(const QString& title, const QString& startPath, const QString& filter, QFileDialog::AcceptMode mode)
    {
        // Qt's own dialog, where the file list's icons and types can be told apart from content.
        // It starts at the root folder (never the last one visited, which may hold a database)
        // and sees the start path only once the provider is in place.
        QFileDialog dialog(QApplication::activeWindow(), title, QDir::rootPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setIconProvider(&m_icons);
        dialog.setAcceptMode(mode);
        // Every save asks its own question before it replaces a file, in the system's words.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilter(qtFilter(filter));
        const QFileInfo start(startPath);
        if (start.isDir()) {
            dialog.setDirectory(startPath);
        } else if (!startPath.isEmpty()) {
            dialog.setDirectory(start.absolutePath());
            dialog.selectFile(start.fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    NameOnlyIconProvider m_icons;
};

class PrintDialogTarget final : public PrintTarget
{
public:
    bool choosePrinter(QPrinter& printer, QWidget* parent, int pageCount) override
    {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageCount > 1);
        dialog.setMinMax(1, std::max(1, pageCount));
        return dialog.exec() == QDialog::Accepted;
    }

    void preview(const Preview& preview) override
    {
        auto* dialog = new QPrintPreviewDialog(preview.parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(preview.title);
        if (preview.setUpPrinter)
            preview.setUpPrinter(*dialog->printer());
        const auto paint = preview.paint;
        QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [paint](QPrinter* printer) {
            try {
                if (paint)
                    paint(*printer);
            } catch (const AppError& e) { // a printer that failed while printing from the preview
                Prompter::show(Prompter::applicationTitle(), e.description());
            }
        });
        // The window takes the screen less a small border, from its top-left corner.
        if (QScreen* screen = preview.parent ? preview.parent->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            const int border = qRound(500.0 / 1440.0 * screen->logicalDotsPerInch());
            dialog->resize(area.width() - border, area.height() - border);
            dialog->move(area.topLeft());
        }
        if (auto* view = dialog->findChild<QPrintPreviewWidget*>())
            view->fitToWidth();
        if (preview.modal) {
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->exec();
        } else {
            dialog->setWindowModality(Qt::NonModal);
            dialog->show();
        }
    }
};

class DesktopShellOpener final : public ShellOpener
{
public:
    bool open(const QString& path) override
    {
        return hasProgramFor(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

private:
    // The desktop starts its opener even when no program handles the file, and that failure never
    // comes back; so ask first whether one is set up for the file's type.
    static bool hasProgramFor(const QString& path)
    {
        const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
        if (!query.waitForFinished(3000))
            return true; // no way to ask: let the desktop try
        return query.exitCode() != 0 || !query.readAllStandardOutput().trimmed().isEmpty();
    }
};

class ApplicationExit final : public AppExit
{
public:
    void exit(int code) override
    {
        // Like ending the original program: no further window shows, the loop stops.
        QApplication::setQuitOnLastWindowClosed(false);
        for (QWidget* w : QApplication::topLevelWidgets())
            w->hide();
        QCoreApplication::exit(code);
    }
};

} // namespace

void DesktopSeams::install()
{
    static MessageBoxPrompter prompter;
    static DialogFileChooser chooser;
    static PrintDialogTarget printTarget;
    static DesktopShellOpener opener;
    static ApplicationExit appExit;
    Prompter::install(&prompter);
    FileChooser::install(&chooser);
    PrintTarget::install(&printTarget);
    ShellOpener::install(&opener);
    AppExit::install(&appExit);
}

void DesktopSeams::substituteFonts()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    // The report layouts size their captions for Tahoma, whose widths are close to Arial's; the
    // wider DejaVu Sans would run "Prepared" into the date beside it.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
}
