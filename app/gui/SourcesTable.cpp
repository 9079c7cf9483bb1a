/*
 * Fills a four-column read-only table from the engine's source views. The constructor takes the
 * column titles from kSourcesViewColumns and fixes the look, and each Show call replaces every row
 * with new cells.
 */
#include "app/gui/SourcesTable.h"

#include <QHeaderView>

namespace talver {

namespace {

// Every cell is enabled and selectable but never editable, so only selection and row highlighting
// respond to the mouse.
QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

SourcesTable::SourcesTable(QWidget* parent) : QTableWidget(0, 4, parent) {
  setObjectName("tblSources");
  QStringList columns;
  for (const std::string_view column : kSourcesViewColumns) {
    columns << QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
  }
  setHorizontalHeaderLabels(columns);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  horizontalHeader()->setStretchLastSection(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setWordWrap(false);
}

void SourcesTable::Show(const std::vector<SourceStateView>& rows) {
  // Rows beyond the new count are dropped and each remaining row gets fresh items, so a shorter
  // list leaves no stale lines.
  setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < rowCount(); ++row) {
    const SourceStateView& source = rows[static_cast<std::size_t>(row)];
    setItem(row, 0, Cell(source.caption));
    setItem(row, 1, Cell(source.lastFile));
    // The short stamp is shown when there is one; the full freshness text always stays reachable
    // in the tooltip.
    auto* freshness =
        Cell(source.freshnessStamp.empty() ? source.freshnessText : source.freshnessStamp);
    freshness->setToolTip(QString::fromStdString(source.freshnessText));
    if (source.freshnessColour) {
      const Colour& colour = *source.freshnessColour;
      freshness->setForeground(QColor(colour.red, colour.green, colour.blue));
    }
    setItem(row, 2, freshness);
    setItem(row, 3, Cell(source.outcome ? OutcomeText(*source.outcome) : ""));
  }
  resizeRowsToContents();
}

}  // namespace talver
