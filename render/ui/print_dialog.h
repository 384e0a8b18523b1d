// The print dialog of the preview: which pages (all, the one shown, typed
// ranges), how many copies, which printer, and whether through the
// workbook program. On OK it hands the choice to the control's printout
// (or, without a control, to the view's own); it prints nothing itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/window_table.h"
#include "render/ui/dialog_logic.h"
#include "render/view/xls_view.h"

typedef struct _GtkWidget GtkWidget;

namespace cf::render::ui {

class IPreviewHost;

class PrintDialog {
 public:
  PrintDialog(CXlsView& view, IPreviewHost* host);
  ~PrintDialog();
  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;

  // Runs the dialog over the owner until it closes: 1 printed (OK), 2
  // cancelled, 0 without a display.
  int32_t Run(cf::ui::WindowNumber owner);

  // ---- The buttons, as the window's signals (and scripts) press them
  void Choose(int32_t pages);  // kPrintAll, kPrintShown, kPrintRanges
  void OnOK();
  void OnCancel();
  void OnSettings();

  // ---- For scripts and tests
  static PrintDialog* FromWidget(GtkWidget* window);
  GtkWidget* Window() const { return m_window; }
  GtkWidget* Control(int32_t id) const;
  int32_t ChosenPages() const { return m_pages; }
  // What the last OK handed to the printout, and its result.
  const std::string& PrintedPages() const { return m_printedPages; }
  int32_t PrintedCopies() const { return m_printedCopies; }
  HRESULT PrintResult() const { return m_printResult; }

 private:
  void Build();

  CXlsView& m_view;
  IPreviewHost* m_host;
  std::u16string m_pageText = u"1";
  GtkWidget* m_window = nullptr;
  GtkWidget* m_radios[3] = {nullptr, nullptr, nullptr};
  GtkWidget* m_ranges = nullptr;
  GtkWidget* m_copies = nullptr;
  GtkWidget* m_printerName = nullptr;
  GtkWidget* m_settings = nullptr;
  GtkWidget* m_excel = nullptr;
  GtkWidget* m_ok = nullptr;
  cf::ui::WindowNumber m_owner = 0;
  int32_t m_pages = kPrintAll;
  int32_t m_result = 0;
  bool m_done = false;
  std::string m_printedPages;
  int32_t m_printedCopies = 0;
  HRESULT m_printResult = S_OK;
};

}  // namespace cf::render::ui
