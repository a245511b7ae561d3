/*
 * Stateless helpers for exporting the grid: the file name, the overwrite check, the lines written
 * and the closing message.
 */
#include "selectionexport.h"

#include "accountselectionmodel.h"
#include "exportwriter.h"
#include "prompter.h"

QString SelectionExport::title()
{
    return QStringLiteral("Export Reconciliations Grid");
}

QString SelectionExport::completePath(const QString& chosen)
{
    // Any dot counts as an extension: "report" becomes "report.xls", while "report.csv" stays as
    // it is.
    return chosen.contains(QLatin1Char('.')) ? chosen : chosen + QStringLiteral(".xls");
}

bool SelectionExport::mayWrite(const QString& path)
{
    return ExportWriter::mayReplace(path, title());
}

void SelectionExport::addRows(ExportWriter& writer, const QList<SelectionColumn>& columns,
                              const AccountSelectionModel& model)
{
    // Hidden columns are left out of the headings and of every row alike, so each field stays
    // under its heading.
    QList<int> visible;
    QStringList headings;
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).visible) {
            visible << c;
            headings << columns.at(c).caption;
        }
    writer.addRow(headings);
    // Rows follow the model's current order, so a sort in the grid carries into the file.
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList fields;
        for (int c : std::as_const(visible))
            fields << model.exportText(r, c);
        writer.addRow(fields);
    }
}

void SelectionExport::reportOutcome(const ExportWriter& writer, bool written)
{
    // A failed write shows the writer's own error text with the critical icon.
    if (!written)
        Prompter::show(title(), writer.errorString(), Prompter::Buttons::Ok, Prompter::Icon::Critical);
    else
        Prompter::show(title(), QStringLiteral("Export Completed"));
}
