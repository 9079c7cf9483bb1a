// The sources view: every source of the list with its last file taken, the freshness of its
// newest value in the colours of lbDanny, and its outcome in the last cycle.
#pragma once

#include <QTableWidget>
#include <vector>

#include "services/SourceStatus.h"

namespace talver {

class SourcesTable : public QTableWidget {
  Q_OBJECT

 public:
  explicit SourcesTable(QWidget* parent = nullptr);
  void Show(const std::vector<SourceStateView>& rows);
};

}  // namespace talver
