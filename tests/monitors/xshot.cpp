// xshot FILE.png [X Y WIDTH HEIGHT]: saves the display (or a part of it) as a PNG, for the
// desktop tests' screenshots. Uses GDK, so no image tool has to be installed.
#include <gtk/gtk.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 6) return 2;
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    GdkWindow* root = gdk_get_default_root_window();
    int x = 0, y = 0, w = gdk_window_get_width(root), h = gdk_window_get_height(root);
    if (argc == 6) {
        x = std::atoi(argv[2]);
        y = std::atoi(argv[3]);
        w = std::atoi(argv[4]);
        h = std::atoi(argv[5]);
    }
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x, y, w, h);
    if (!shot) return 1;
    const bool saved = gdk_pixbuf_save(shot, argv[1], "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved ? 0 : 1;
}
