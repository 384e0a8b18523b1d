// The progress dialog: the steps done of the steps in all, as text and as
// a bar, with a stop button. Long work reports each step to it and reads
// back its stop request, which stays set once the button was pressed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/window_table.h"
#include "render/ui/dialog_logic.h"
#include "render/view/view_services.h"

namespace cf::render::ui {

class ProgressDialog final : public IProgressDialog {
 public:
  ProgressDialog() = default;
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  // Opens the dialog, centred on the screen, over the owner (a window
  // number of the window table, or null) and shows it: false without a
  // display.
  bool Open(std::u16string_view caption, void* ownerWindow) override;
  void Close() override;
  bool StopRequested() const override { return m_stop != 0; }
  // Shows the step and answers the stop request in record.stop. Waiting
  // window events are dispatched first, so a press of the button between
  // two steps is seen at the next one.
  void ProgressStep(LONG kind, ProgressRecord& record) override;
  // The two messages the dialog takes: the progress message answers 1, the
  // quiet one 0; any other message is not handled (0).
  intptr_t SendMessage(UINT message, uintptr_t kind, ProgressRecord* record);

  // What the stop button does.
  void PressStop() { m_stop = 1; }
  bool IsOpen() const { return m_window != nullptr; }
  GtkWidget* Window() const { return m_window; }
  GtkWidget* StopButton() const { return m_button; }
  std::u16string Text() const;
  ProgressBarValues Bar() const { return m_bar; }
  cf::ui::WindowNumber Number() const { return m_number; }

 private:
  void Show(const ProgressRecord& record);

  GtkWidget* m_window = nullptr;
  GtkWidget* m_bar_widget = nullptr;
  GtkWidget* m_label = nullptr;
  GtkWidget* m_button = nullptr;
  cf::ui::WindowNumber m_number = 0;
  ProgressBarValues m_bar;
  int32_t m_stop = 0;
};

}  // namespace cf::render::ui
