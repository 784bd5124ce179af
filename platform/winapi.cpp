// The Windows services over GTK 3 and GLib.
//
// Invariant: `lines` holds exactly the rows the text window shows, oldest first; the
// label always shows them. The window exists from CreateTextWindow until the user closes
// it; `closed` is set from then on.
#include "platform/winapi.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace quirls {
namespace {

// Runs one GTK label in a toplevel window as a scrolling text screen and hands typed characters to
// the program through a queue. Output changes the row buffer, which is then copied whole into the
// label. Input arrives in signal handlers, which run only while the main loop turns: in
// GetMessage, in PeekMessages or in the nested loop of a message box. The widgets, rows, keys and
// closed flag are shared without locks, so all of it belongs on one thread. StartWindowing must
// succeed before a widget is made.
GtkWidget* window = nullptr;
GtkWidget* label = nullptr;
bool closed = false;
int columns = 40;
std::deque<std::string> lines;   // UTF-8, at most `columns` characters each
std::deque<KeyText> keys;

// Opens and closes the file for each entry, so a reader sees the entry while the program still
// runs. An unset or empty variable, or a file that cannot be opened, drops the entry silently.
void Transcribe(const std::string& what) {
    const char* path = std::getenv("QUIRLS_WINDOW_TRANSCRIPT");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fputs((what + "\n").c_str(), f);
        std::fclose(f);
    }
}

// Puts a newline before each row but the first, so blank rows keep their height: "a", "", "b"
// become "a\n\nb". Once the window is gone the rows still change but nothing is drawn.
void ShowLines() {
    if (!label) return;
    std::string all;
    for (std::size_t i = 0; i < lines.size(); ++i) all += (i ? "\n" : "") + lines[i];
    gtk_label_set_text(GTK_LABEL(label), all.c_str());
}

// Queues at most one byte for each key press. TRUE ends GTK's handling of the key; FALSE lets it
// go on.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer) {
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    if (alt && event->keyval == GDK_KEY_F4) {
        // The destroy signal runs OnDestroy before this call returns, so `window` is null
        // afterwards.
        gtk_widget_destroy(window);
        return TRUE;
    }
    char32_t u = gdk_keyval_to_unicode(event->keyval);
    if (u == 0) return FALSE;   // not a character: a function or cursor key, a modifier
    // Ctrl-C as 'c' gives 99 - 97 + 1 = 3; as 'C', with Shift or Caps Lock, the next branch gives
    // 67 - 64 = 3 too. Ctrl-[ gives 91 - 64 = 27, the code of Esc.
    if (ctrl && u >= 'a' && u <= 'z') u = u - 'a' + 1;
    else if (ctrl && u >= '@' && u <= '_') u -= '@';
    unsigned char b = 0;
    // Control codes are queued as they are, without the CP437 conversion. A character that has no
    // CP437 byte is swallowed: handled, but not queued.
    if (u < 0x20 || u == 0x7F) b = static_cast<unsigned char>(u);
    else if (!UnicodeToCp437(u, b)) return TRUE;
    keys.push_back(KeyText(1, static_cast<char>(b)));
    return TRUE;
}

// Runs for the close button as well as Alt-F4. The null pointers make later title, text and
// message box calls pass over the destroyed widgets.
void OnDestroy(GtkWidget*, gpointer) {
    window = nullptr;
    label = nullptr;
    closed = true;
}

// Being dispatched is its whole effect: that ends a blocking turn in GetMessage. It repeats until
// KillTimer removes it.
gboolean OnTimer(gpointer) { return G_SOURCE_CONTINUE; }

}  // namespace

// Unlike gtk_init, the checking form returns when no display can be opened instead of ending the
// program.
bool StartWindowing() { return gtk_init_check(nullptr, nullptr); }

// `cols` must be above zero: WriteTextWindowLine advances by it and would never finish a non-empty
// line otherwise.
bool CreateTextWindow(const std::string& title, int cols, int rows) {
    columns = cols;
    // Starting with all rows present but blank gives the label its full height at once and makes
    // the first text appear at the bottom.
    lines.assign(static_cast<std::size_t>(rows), std::string());
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window) return false;
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    label = gtk_label_new("");
    gtk_label_set_width_chars(GTK_LABEL(label), cols);
    gtk_label_set_max_width_chars(GTK_LABEL(label), cols);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(label), "quirls-text");
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css, "label.quirls-text { font-family: Monospace; font-size: 11pt; padding: 4px 6px; "
             "background-color: white; color: black; }", -1, nullptr);
    // A provider added to one style context styles that widget alone, so message boxes keep the
    // desktop's look.
    gtk_style_context_add_provider(gtk_widget_get_style_context(label), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference; this drops the one from gtk_css_provider_new.
    g_object_unref(css);
    gtk_container_add(GTK_CONTAINER(window), label);
    g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), nullptr);
    ShowLines();
    gtk_widget_show_all(window);
    Transcribe("title: " + title);
    return true;
}

void SetTextWindowTitle(const std::string& title) {
    if (window) gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    Transcribe("title: " + title);
}

// The transcript gets the line unbroken, the window gets it in pieces. With 40 columns, a line of
// 85 is cut at 0, 40 and 80 into 40, 40 and 5, and three old rows leave the top.
void WriteTextWindowLine(const Text& line) {
    Transcribe("text: " + ToUtf8(line));
    // Scrolls up a row for each piece of `columns` characters (an empty line is one).
    std::size_t at = 0;
    do {
        // Cut before the conversion, so a multi-byte UTF-8 character is never split.
        Text piece = line.substr(at, static_cast<std::size_t>(columns));
        at += static_cast<std::size_t>(columns);
        // One row out for each row in keeps the height constant. The test is needed because
        // pop_front on an empty deque is undefined.
        if (!lines.empty()) lines.pop_front();
        lines.push_back(ToUtf8(piece));
    } while (at < line.size());
    ShowLines();
}

// Only a turn of the main loop adds keys, so polling this without GetMessage or PeekMessages would
// wait forever.
bool TextKeyWaiting() { return !keys.empty(); }

KeyText ReadTextKey() {
    if (keys.empty()) return {};
    KeyText k = keys.front();
    keys.pop_front();
    return k;
}

bool TextWindowClosed() { return closed; }

unsigned SetTimer(unsigned milliseconds) { return g_timeout_add(milliseconds, OnTimer, nullptr); }
void KillTimer(unsigned id) {
    if (id) g_source_remove(id);
}

// The first test avoids blocking for events after the window has gone; the second reports a close
// that came during this turn. A 1 does not mean that a key is waiting, as a timer or redraw also
// ends the turn.
int GetMessage() {
    if (closed) return 0;
    g_main_context_iteration(nullptr, TRUE);
    return closed ? 0 : 1;
}

void PeekMessages() {
    // The limit of 100 turns returns control to the caller even if events keep arriving.
    for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

void MessageBeep(unsigned) {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
    Transcribe("beep");
}

int MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    // The low four bits choose the buttons, so the icon bit does not disturb the test: 0x44 & 0x0F
    // is 4, MB_YESNO.
    const bool yesNo = (style & 0x0F) == MB_YESNO;
    GtkWidget* dialog = gtk_dialog_new();
    if (!dialog) return 0;
    // Written before the dialog runs, so a test can see which box is waiting for its answer.
    Transcribe("box: " + caption + ": " + text);
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    // Placed over the text window (a dialog without one is left wherever the desktop puts it).
    if (window) gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(window));
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    if (style & MB_ICONINFORMATION)
        gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG),
                           FALSE, FALSE, 0);
    GtkWidget* message = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(message), 0);
    gtk_box_pack_start(GTK_BOX(row), message, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE, 0);
    if (yesNo) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    }
    // The first button is the default, as in Windows: Enter answers Yes or OK.
    const gint first = yesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), first);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), first));
    // Runs a nested main loop until an answer comes, so timers and redraws of the text window go
    // on meanwhile.
    const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    int answer = yesNo ? (response == GTK_RESPONSE_YES ? IDYES : IDNO) : IDOK;
    Transcribe("answer: " + std::to_string(answer));
    return answer;
}

std::vector<std::vector<std::string>> TerminalCommands(const std::vector<std::string>& command,
                                                       const std::string& terminal) {
    std::vector<std::vector<std::string>> all;
    for (const std::string& t : {terminal, std::string("x-terminal-emulator"), std::string("xterm")}) {
        if (t.empty()) continue;
        bool seen = false;
        // Leaves out a repeated name: with `terminal` "xterm" the order is xterm, then
        // x-terminal-emulator, and xterm is not tried again.
        for (const auto& c : all) seen = seen || c.front() == t;
        if (seen) continue;
        std::vector<std::string> line = {t, "-e"};
        line.insert(line.end(), command.begin(), command.end());
        all.push_back(line);
    }
    return all;
}

// Success means that the terminal was started; whether the command inside it worked is not known
// here.
int WinExec(const std::vector<std::string>& command, int) {
    const char* terminal = std::getenv("TERMINAL");
    for (const std::vector<std::string>& line : TerminalCommands(command, terminal ? terminal : "")) {
        std::vector<char*> argv;
        // The pointers refer to the strings in `line`, which must stay unchanged until the spawn
        // call returns. The null added after them ends the vector.
        for (const std::string& a : line) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Not reaped by us: GLib starts it through a child of its own that ends at once.
        if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr)) {
            Transcribe("started: " + line.front());
            return 33;
        }
    }
    return 2;
}

}  // namespace quirls
