// The preview window on a virtual display of its own: the one-page report
// template of make-workbook.py --template, with 50 rows of 10 numbers put
// below its table so that the page is full, shown at 100 % in a window that
// holds the whole page, redrawn whole (aim: under 30 ms), beside the page's
// drawing alone into an image of the same size (the floor: what the window
// adds is the desk, hatch, margins and the copy to the screen). Then, in a
// smaller window, scrolling by a line: the time of one scroll and the
// pixels it draws against the window's whole area.
//
// usage: bench_preview_window [TEMPLATE.xlsx]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/xls_object.h"
#include "platform/com/variant.h"
#include "platform/ui/ui_display.h"
#include "platform/ui/window_table.h"
#include "render/ui/window_layer.h"
#include "render/view/xls_view.h"
#include "tests/support/xvfb.h"

namespace {

void Settle(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(1000);
  }
}

// The template with a block of numbers below its table, saved as `out`.
bool FillPage(const std::string& templ, const std::string& out) {
  const auto engine = cf::ComPtr<IXlsObject>::Attach(new CXlsObject());
  IXlsObject& xls = *engine.Get();
  if (xls.OpenBook(cf::U16(out).c_str(), cf::U16(templ).c_str(), nullptr) != S_OK) return false;
  for (int r = 0; r < 50; ++r)
    for (int c = 0; c < 10; ++c)
      if (xls.Pos(c, 20 + r, -1, -1) != S_OK ||
          xls.PutValue(*cf::Variant(static_cast<double>(r * 1000 + c * 7) / 8).Get()) != S_OK)
        return false;
  return xls.CloseBook(1) == S_OK;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double MedianMs(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(cf::bench::Seconds(start) * 1000.0);
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> named;
  if (!cf::bench::ParseArgs(argc, argv, "bench_preview_window [TEMPLATE.xlsx]", {}, 1, named)) return 2;
  const std::string templ = named.empty() ? std::string("bench-template.xlsx") : named[0];
  if (named.empty() && !cf::bench::MakeTemplateWorkbook(templ)) return 1;
  const std::string page = "bench-preview-page.xlsx";
  if (!FillPage(templ, page)) {
    std::fprintf(stderr, "bench_preview_window: the page could not be filled\n");
    return 1;
  }
  std::string why;
  if (!cf::test::VirtualDisplay::Start(&why) || !cf::ui::OpenDisplay()) {
    std::fprintf(stderr, "bench_preview_window: no virtual display: %s\n", why.c_str());
    return 1;
  }

  const auto engine = cf::ComPtr<IXlsObject>::Attach(new CXlsObject());
  CXlsView view(engine.Get());
  view.SetWindowLayer(&cf::render::ui::WindowLayer());
  view.PrepareDocument(-1);
  view.PrepareDocument(0);
  view.BeginLoad();
  const std::u16string file = cf::U16(page);
  view.LoadSheet(file.c_str(), u"", 0, "", 0);
  view.EndLoad();
  int32_t pages = 0;
  view.GetAllPage(&pages);
  if (pages == 0) {
    std::fprintf(stderr, "bench_preview_window: the template has no page\n");
    return 1;
  }

  std::printf("%-44s %10s\n", "measure", "value");
  for (const bool whole : {true, false}) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), whole ? 900 : 700, whole ? 1200 : 500);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    Settle(100);
    const cf::ui::WindowNumber number = cf::ui::RegisterWidget(box);
    view.ReleaseWindow();
    view.ViewWindow(100, number);
    Settle(200);
    auto* preview = dynamic_cast<cf::render::ui::PreviewWindow*>(view.GetWindow());
    if (!preview) return 1;
    cf::render::ui::PreviewPane& pane = preview->Pane();
    const cf::gdi::SIZE client = pane.ClientSize();
    if (whole) {
      const double redraw = MedianMs(21, [&] {
        pane.Invalidate(false);
        pane.Update();
      });
      const double floor = MedianMs(21, [&] { view.DrawPageImage(1, 100); });
      std::printf("%-44s %7.2f ms\n", "page redraw at 100 % in the window", redraw);
      std::printf("%-44s %7.2f ms\n", "  floor: the page alone into an image", floor);
      std::printf("%-44s %4dx%d\n", "  window client area", static_cast<int>(client.cx), static_cast<int>(client.cy));
    } else {
      pane.Update();
      const int32_t line = pane.GetScrollBar(1).page / 10;
      int steps = 0;
      pane.ResetPaintCount();
      const double scroll = MedianMs(21, [&] {
        pane.Scroll(1, (steps++ % 2) ? cf::render::ui::kLineUp : cf::render::ui::kLineDown);
        pane.Update();
      });
      const double perScroll = static_cast<double>(pane.PaintedPixels()) / steps;
      const double redraw = MedianMs(21, [&] {
        pane.Invalidate(false);
        pane.Update();
      });
      std::printf("%-44s %7.2f ms\n", "scroll by a line (window 700 x 500)", scroll);
      std::printf("%-44s %7.2f ms\n", "  the same window redrawn whole", redraw);
      std::printf("%-44s %7.0f px\n", "  pixels drawn per scroll", perScroll);
      std::printf("%-44s %7d px\n", "  the exposed strip (width x line)", static_cast<int>(client.cx * line));
      std::printf("%-44s %7d px\n", "  the whole client area", static_cast<int>(client.cx * client.cy));
    }
    view.ReleaseWindow();
    cf::ui::UnregisterWindow(number);
    gtk_widget_destroy(window);
    Settle(50);
  }
  std::remove(page.c_str());
  return 0;
}
