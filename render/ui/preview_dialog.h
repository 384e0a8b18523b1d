// The modal preview dialog: a toolbar of picture buttons (save, print,
// previous and next page, zoom out and in, close) with the page field and
// the zoom box, the page in a pane below it and a status bar with the paper
// and the sheet's name. Its rules are PreviewDialogLogic's; this is their
// window.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window_table.h"
#include "render/ui/dialog_logic.h"
#include "render/ui/toolbar_button.h"
#include "render/view/xls_view.h"

typedef struct _GtkWidget GtkWidget;

namespace cf::render::ui {

class IPreviewHost;

class PreviewDialog final : private IPreviewDialogView, private IPreviewDialogControls {
 public:
  PreviewDialog(CXlsView& view, IPreviewHost* host);
  ~PreviewDialog() override;
  PreviewDialog(const PreviewDialog&) = delete;
  PreviewDialog& operator=(const PreviewDialog&) = delete;

  // Runs the dialog over the owner at the placement (left, top, right,
  // bottom; an empty one keeps the dialog's own size) until it closes: 0,
  // or the preview's failure number without a display.
  int32_t Run(int32_t zoom, int32_t page, const RECT& placement, cf::ui::WindowNumber owner);
  // Records where the dialog is and ends it (the system close).
  void Close();

  // ---- The commands, as the buttons and menus send them
  void OnCommand(int32_t id);

  // ---- For scripts and tests
  static PreviewDialog* FromWidget(GtkWidget* window);
  GtkWidget* Window() const { return m_window; }
  GtkWidget* PageField() const { return m_pageField; }
  GtkWidget* ZoomBox() const { return m_zoomBox; }
  GtkWidget* PrinterMenu() const { return m_menu; }
  CButton* Button(int32_t id);
  std::u16string StatusText(int part) const;
  const PreviewDialogLogic& Logic() const { return m_logic; }
  const std::vector<std::string>& Printers() const { return m_printers; }
  int32_t SelectedPrinter() const { return m_selectedPrinter; }
  cf::ui::WindowNumber Number() const { return m_number; }

  // ---- Internal: the signal handlers
  void PageFieldEdited();
  void ZoomBoxChanged();
  void MenuDone();

 private:
  // IPreviewDialogView
  void SetPage(int32_t page) override { m_view.SetPage(page); }
  int32_t GetPage() override;
  int32_t GetAllPage() override;
  void SetZoom(int32_t zoom) override { m_view.SetZoom(zoom); }
  int32_t GetZoomPercent() override;
  std::u16string GetSheetName() override { return m_view.GetSheetName(); }
  std::u16string GetPaperText() override;
  // IPreviewDialogControls
  void EnableControl(int32_t id, bool enable) override;
  void SetControlText(int32_t id, std::u16string_view text) override;
  void FocusControl(int32_t id) override;
  void SetCaret(int32_t id, int32_t position) override;
  void SetStatusText(int32_t part, std::u16string_view text) override;

  void Build(int32_t zoom);
  void OnPrintButton();
  void OnSelectPrinter(int32_t index);
  void OnPrinterSettings();
  void OnPrint();
  void OnSave();
  void TakeViewPrinter();

  CXlsView& m_view;
  IPreviewHost* m_host;
  ToolbarHides m_hides;
  PreviewDialogLogic m_logic;
  GtkWidget* m_window = nullptr;
  GtkWidget* m_toolbar = nullptr;
  GtkWidget* m_paneBox = nullptr;
  GtkWidget* m_pageField = nullptr;
  GtkWidget* m_zoomBox = nullptr;
  GtkWidget* m_status[2] = {nullptr, nullptr};
  GtkWidget* m_menu = nullptr;
  unsigned long m_pageHandler = 0, m_zoomHandler = 0;
  std::vector<std::unique_ptr<CButton>> m_buttons;
  std::vector<std::string> m_printers;
  int32_t m_selectedPrinter = -1;
  cf::ui::WindowNumber m_number = 0;
  cf::ui::WindowNumber m_paneNumber = 0;
  bool m_done = false;
};

}  // namespace cf::render::ui
