#!/usr/bin/env python3
"""The program through the desktop's accessibility bus (AT-SPI).

Run inside a private D-Bus session (dbus-run-session), which starts the AT-SPI
bus on demand. Starts a virtual X display (the offscreen platform exposes no
accessibility), seeds a documents directory, starts the program with
accessibility on and walks the tree of every screen it can reach through
accessible actions alone: the sales screen, the drawer, the product list, the
product dialog and the new sale. Every interactive element is printed with
its role and name; the test fails if any of them has no name, or if an
expected Spanish name is missing. Then it goes through the main flows as a
screen reader user does, with accessible actions, focus and typed keys only:
recording a sale of two products with a comment, searching for it, filtering
the sales to today with the date-range picker, deleting a sale and opening
each screen of the drawer; adding, editing and deleting a product; editing a
sale's lines, day and comment and deleting it; changing the business name;
opening the news; exporting the sales to CSV, backing up to a ZIP file and
restoring it through the file dialog, reading each report and checking the
files on disk and that the database buttons read as disabled while a restore
runs. On a shop that sold in the last month it opens "Informes" and reads a
figure of each block: the cards, the chart and a bar the arrows reach, the
table view, the top ten and the busiest hour. Last it starts the program on a
box file that cannot be decoded, reads the error window and closes it with its
button: the program must end with a non-zero status.

Typed keys reach the program through the AT-SPI registry, which types on the
display the session bus had when the accessibility bus started: the test
hands it the virtual display before it loads pyatspi. Typed text is ASCII.

usage: atspi_test.py PROGRAM SEED_TOOL
"""

import contextlib
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

# Loaded by load_atspi once the display runs: the import starts the
# accessibility bus, whose registry types keys on the display it was given.
pyatspi = None
INTERACTIVE = set()

# An intact frame (its checksum matches) whose value has an unknown type id.
UNDECODABLE_FRAME = bytes.fromhex("0E 00 00 00 00 01 00 00 00 0D C8 0D 92 BE")

failures = []


def fail(message):
    print("FAIL: " + message, flush=True)
    failures.append(message)


def start_display():
    """Starts Xvfb on a free display number; gives (process, ':N')."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def load_atspi(display):
    global pyatspi, INTERACTIVE
    subprocess.run(["dbus-update-activation-environment", "DISPLAY=" + display], check=True)
    import pyatspi as module
    pyatspi = module
    INTERACTIVE = {
        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
        pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM,
        pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
        pyatspi.ROLE_DIALOG, pyatspi.ROLE_PAGE_TAB,
    }


def interactive(node):
    role = node.getRole()
    if role == pyatspi.ROLE_TEXT:
        return node.getState().contains(pyatspi.STATE_EDITABLE)
    return role in INTERACTIVE


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) or node.getRole() in (pyatspi.ROLE_APPLICATION, pyatspi.ROLE_FRAME)


class Node:
    """A node as a walk met it: its name, role and description are read then, so reading them
    again cannot fail for a node that went away since (a card that a filter removed). Everything
    else is asked of the node itself."""

    def __init__(self, node):
        self._node = node
        self.name = node.name
        self.description = node.description
        self._role = node.getRole()

    def getRole(self):
        return self._role

    def __iter__(self):
        return iter(self._node)

    def __getattr__(self, attribute):
        return getattr(self._node, attribute)


def walk(node, depth=0):
    """Every showing node under `node` (itself included), as a Node."""
    if node is None or depth > 60:
        return
    try:
        if depth > 0 and not showing(node):
            return
        if not isinstance(node, Node):
            node = Node(node)
    except Exception:  # a node that went away while walking
        return
    yield node
    try:
        for child in node:
            yield from walk(child, depth + 1)
    except Exception:
        return


def application(pid, timeout=40):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.3)
    raise RuntimeError("the program did not appear on the accessibility bus")


def find(app, name, roles=None, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for node in walk(app):
            if node.name == name and (roles is None or node.getRole() in roles):
                return node
        time.sleep(0.2)
    return None


def press(app, name, roles=None):
    if roles is None:
        roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_LINK)
    node = find(app, name, roles)
    if node is None:
        fail("no element named %r to press" % name)
        return False
    return press_node(node)


def press_node(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "Press", "click", "activate", "Activate", "SetFocus"):
            if action.getName(i) != "SetFocus":
                action.doAction(i)
                return True
    action.doAction(0)
    return True


def check_screen(app, title, expected):
    """Prints every showing interactive element; every one must have a name."""
    for name in expected:
        if find(app, name) is None:
            fail("%s: no element named %r" % (title, name))
    print("== %s" % title, flush=True)
    for node in walk(app):
        try:
            if not interactive(node):
                continue
            role = node.getRoleName()
        except Exception:  # went away since the walk met it (a list redrawn)
            continue
        name = node.name or ""
        print("  %-12s %s" % (role, name if name else "<SIN NOMBRE>"), flush=True)
        if not name.strip():
            fail("%s: a %s without a name" % (title, role))


def program_env(home, display):
    env = dict(os.environ)
    env.update({
        "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"), "DISPLAY": display,
        "QT_QPA_PLATFORM": "xcb", "QT_QUICK_BACKEND": "software", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1", "LC_ALL": "C.UTF-8",
    })
    return env


def present(app, name):
    """Whether an element named `name` shows now."""
    return any(node.name == name for node in walk(app))


def sale_cards(app):
    """The names of the sale cards, in the order a screen reader reads them."""
    return [n.name for n in walk(app) if n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name.startswith("Venta del ")]


def press_key(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


BACKSPACE, DELETE, ESCAPE, TAB, SPACE, LEFT, END = 0xFF08, 0xFFFF, 0xFF1B, 0xFF09, 0x20, 0xFF51, 0xFF57


def screens_test(program, seed, display, work):
    with seeded_program(program, seed, display, work, "shop") as app:
        check_screen(app, "Ventas", ["Abrir menú", "Exportar CSV", "Nueva Venta", "Buscar ventas...",
                                     "Filtrar por fechas"])
        if not any(n.getRole() == pyatspi.ROLE_LIST_ITEM and n.name.startswith("Venta del ") for n in walk(app)):
            fail("Ventas: no sale card reads as a sentence")
        labels_read_their_text(app)
        search_set_without_keyboard(app)

        press(app, "Abrir menú")
        if find(app, "Productos", [pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PUSH_BUTTON]) is None:
            fail("the drawer did not open")
        check_screen(app, "Menú", ["Ventas", "Productos", "Notificaciones", "Ajustes"])

        press(app, "Productos")
        check_screen(app, "Productos", ["Volver", "Editar producto", "Eliminar producto", "Agregar producto"])

        press(app, "Editar producto")
        if find(app, "Editar Producto", [pyatspi.ROLE_DIALOG]) is None:
            fail("the product dialog did not open")
        check_screen(app, "Editar Producto", ["Nombre", "Precio", "Costo", "Guardar"])
        press(app, "Guardar")
        press(app, "Volver")
        press(app, "Cerrar menú")
        if not wait_until(lambda: not present(app, "Menú de navegación")):
            fail("\"Cerrar menú\" did not close the drawer")

        press(app, "Nueva Venta")
        check_screen(app, "Elegir Productos", ["Volver", "Comentario (opcional)", "Aumentar cantidad",
                                              "Disminuir cantidad", "Guardar Venta"])
        record_sale(app)
        search_and_filter(app)
        delete_sale(app)
        undo_deletion(app)
        drawer_screens(app)


def labels_read_their_text(app):
    """A label's text interface reads what the label shows, as its name does."""
    labels = [n for n in walk(app) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
    if not any(n.name == "Ingresos Totales" for n in labels):
        fail("Ventas: no label \"Ingresos Totales\"")
    for label in labels:
        if field_text(label) != label.name:
            fail("the label %r reads %r through its text interface" % (label.name, field_text(label)))


def search_set_without_keyboard(app):
    """The search field's text set, then emptied, through its editable-text interface."""
    field = find(app, "Buscar ventas...", [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
    if field is None:
        fail("no search field")
        return
    try:
        editable = field.queryEditableText()
    except NotImplementedError:
        fail("the search field offers no editable-text interface")
        return
    editable.setTextContents("LLEVAR")
    if not wait_until(lambda: field_text(field) == "LLEVAR" and
                      sale_cards(app) == ["Venta del 1/3: Pan de leña x2; total $3.00."]):
        fail("the search set to LLEVAR reads %r and shows %r" % (field_text(field), sale_cards(app)))
    editable.deleteText(0, 6)
    if not wait_until(lambda: field_text(field) == "" and len(sale_cards(app)) == 2):
        fail("the search emptied reads %r and shows %r" % (field_text(field), sale_cards(app)))


def today_short():
    today = time.localtime()
    return "%d/%d" % (today.tm_mday, today.tm_mon)


def record_sale(app):
    """Two products and a comment, saved: the sales screen lists the sale first."""
    save = find(app, "Guardar Venta", [pyatspi.ROLE_PUSH_BUTTON])
    if save is not None and save.getState().contains(pyatspi.STATE_ENABLED):
        fail("\"Guardar Venta\" reads as enabled with an empty cart")
    plus = {n.description: n for n in walk(app) if n.name == "Aumentar cantidad"}
    for product in ("Pan de leña", "Café con leche"):
        if product not in plus:
            fail("no plus button for %r" % product)
            return
        press_node(plus[product])
    press_node(plus["Café con leche"])
    if save is not None and not wait_until(lambda: save.getState().contains(pyatspi.STATE_ENABLED)):
        fail("\"Guardar Venta\" reads as disabled with two products picked")
    comment = type_into(app, "Comentario (opcional)", "  mesa 4 ")
    if comment is not None and not wait_until(lambda: field_text(comment) == "  mesa 4 "):
        fail("the comment reads %r" % field_text(comment))
    press(app, "Guardar Venta")
    if find(app, "Venta guardada", [pyatspi.ROLE_ALERT]) is None:
        fail("no message \"Venta guardada\" after saving")
    expected = "Venta del %s: Pan de leña x1, Café con leche x2; total $5.10." % today_short()
    if not wait_until(lambda: sale_cards(app)[:1] == [expected]):
        fail("the new sale is not read first: %r" % sale_cards(app))
    card = find(app, expected, [pyatspi.ROLE_LIST_ITEM])
    if card is not None and card.description != "mesa 4":
        fail("the new sale's comment reads %r" % card.description)
    print("recorded: %s" % expected, flush=True)


def search_and_filter(app):
    """The search keeps the matching sales; the date range keeps today's."""
    field = type_into(app, "Buscar ventas...", "MESA")
    if not wait_until(lambda: len(sale_cards(app)) == 1 and sale_cards(app)[0].startswith("Venta del " + today_short())):
        fail("searching MESA shows %r" % sale_cards(app))
    for _ in "MESA":
        press_key(BACKSPACE)
    if field is not None and not wait_until(lambda: field_text(field) == "" and len(sale_cards(app)) == 3):
        fail("clearing the search shows %r" % sale_cards(app))

    press(app, "Filtrar por fechas")
    if find(app, "Seleccionar intervalo", [pyatspi.ROLE_DIALOG]) is None:
        fail("the date-range picker shows no dialog named \"Seleccionar intervalo\"")
    today = time.localtime()
    months = ["enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
              "octubre", "noviembre", "diciembre"]
    day_name = " %d de %s de %d" % (today.tm_mday, months[today.tm_mon - 1], today.tm_year)
    day = None
    if wait_until(lambda: any(n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name.endswith(day_name)
                              for n in walk(app))):
        day = next(n for n in walk(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.name.endswith(day_name))
    if day is None:
        fail("the date-range picker shows no button for today")
        return
    future_days_read_disabled(app, today)
    press_node(day)
    if not wait_until(lambda: day.getState().contains(pyatspi.STATE_SELECTED)):
        fail("the day picked in the date-range picker does not read as selected")
    press(app, "Guardar", (pyatspi.ROLE_PUSH_BUTTON,))
    label = "Filtrado: %s - %s" % (today_short(), today_short())
    if find(app, label) is None:
        fail("no line %r after picking today" % label)
    if not wait_until(lambda: len(sale_cards(app)) == 1):
        fail("the range of today shows %r" % sale_cards(app))
    press(app, "Quitar filtro de fechas")
    if not wait_until(lambda: len(sale_cards(app)) == 3 and not present(app, label)):
        fail("clearing the range shows %r" % sale_cards(app))


SEEDED_CARD = "Venta del 1/3: Pan de leña x2; total $3.00."

WEEKDAYS = ["lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"]
MONTHS = ["enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
          "octubre", "noviembre", "diciembre"]


def spoken_day(day):
    return "%s, %d de %s de %d" % (WEEKDAYS[day.weekday()], day.day, MONTHS[day.month - 1], day.year)


def future_days_read_disabled(app, today):
    """The days after today, drawn grey in today's month, read as disabled and offer no press."""
    start = datetime.date(today.tm_year, today.tm_mon, today.tm_mday)
    later = [start + datetime.timedelta(days=n) for n in (1, 2)]
    names = {spoken_day(day) for day in later if day.month == start.month}
    for node in walk(app):
        if node.name in names:
            names.discard(node.name)
            state = node.getState()
            if state.contains(pyatspi.STATE_ENABLED) or state.contains(pyatspi.STATE_SENSITIVE):
                fail("the day after today %r reads as enabled" % node.name)
            if node.queryAction().nActions:
                fail("the day after today %r offers an action" % node.name)
    if names:
        fail("the date-range picker shows no button for %r" % sorted(names))


def named_action(node, name):
    """Carries out the action called `name`; whether the node offers it."""
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            action.doAction(i)
            return True
    return False


def delete_sale(app):
    """A card deleted by its action "Eliminar": gone, and "Venta eliminada" said."""
    seeded = SEEDED_CARD
    card = find(app, seeded, [pyatspi.ROLE_LIST_ITEM])
    if card is None:
        fail("no card %r to delete" % seeded)
        return
    if not named_action(card, "Eliminar"):
        fail("a sale card offers no action \"Eliminar\"")
        return
    if find(app, "Venta eliminada", [pyatspi.ROLE_ALERT]) is None:
        fail("no message \"Venta eliminada\" after deleting")
    if not wait_until(lambda: len(sale_cards(app)) == 2 and seeded not in sale_cards(app)):
        fail("after deleting the list reads %r" % sale_cards(app))


def undo_deletion(app):
    """The deletion's message offers "Deshacer": pressed, the card is back in its place."""
    undo = find(app, "Deshacer", [pyatspi.ROLE_PUSH_BUTTON])
    if undo is None:
        fail("the message \"Venta eliminada\" offers no \"Deshacer\"")
        return
    before = sale_cards(app)
    press_node(undo)
    if not wait_until(lambda: len(sale_cards(app)) == len(before) + 1 and SEEDED_CARD in sale_cards(app)):
        fail("after \"Deshacer\" the list reads %r" % sale_cards(app))
    if not wait_until(lambda: not present(app, "Deshacer")):
        fail("\"Deshacer\" is still offered after the undo")
    print("undone: %s" % SEEDED_CARD, flush=True)


def shown_screen(app):
    pages = [n.name for n in walk(app) if n.getRole() == pyatspi.ROLE_PAGE_TAB]
    return pages[0] if len(pages) == 1 else None


def open_drawer_entry(app, entry, screen):
    press(app, entry, (pyatspi.ROLE_PUSH_BUTTON,))
    if not wait_until(lambda: shown_screen(app) == screen and not present(app, "Menú de navegación")):
        fail("the drawer's %r did not open %r" % (entry, screen))
        return False
    print("drawer: %s opens %s" % (entry, screen), flush=True)
    return True


def back_to_drawer(app, entry):
    if not wait_until(lambda: shown_screen(app) == "Ventas" and present(app, "Menú de navegación")):
        fail("back from %r, the sales screen does not show its open drawer" % entry)
        return False
    return True


def drawer_screens(app):
    """Each entry of the drawer opens its screen; back, the drawer is still open.
    "Ventas" opens a further sales screen with a drawer of its own, from
    which the news screen opens last."""
    press(app, "Abrir menú")
    if open_drawer_entry(app, "Productos", "Productos"):
        press(app, "Volver")
        back_to_drawer(app, "Productos")
    if open_drawer_entry(app, "Ajustes", "Ajustes"):
        press_key(ESCAPE)
        back_to_drawer(app, "Ajustes")
    if open_drawer_entry(app, "Ventas", "Ventas"):
        press(app, "Abrir menú")
        open_drawer_entry(app, "Notificaciones", "Novedades")


def documents_of(work, shop):
    """The documents directory of the program started for `shop`."""
    return os.path.join(work, shop, "Documents")


@contextlib.contextmanager
def seeded_program(program, seed, display, work, shop, seed_options=()):
    """The program on a newly seeded documents directory; gives its application node."""
    home = os.path.join(work, shop)
    documents = documents_of(work, shop)
    os.makedirs(documents)
    subprocess.run([seed, documents, *seed_options], check=True)
    proc = subprocess.Popen([program], env=program_env(home, display))
    try:
        yield application(proc.pid)
    finally:
        proc.terminate()
        proc.wait(10)


def wait_until(condition, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def names(app, role):
    return [node.name for node in walk(app) if node.getRole() == role]


def starting_with(app, prefix, role):
    """The first showing node of `role` whose name starts with `prefix`, waiting a little."""
    found = []
    wait_until(lambda: found.extend(n for n in walk(app) if n.getRole() == role and
                                    (n.name or "").startswith(prefix)) or found)
    return found[0] if found else None


def button_in(node, name):
    """The push button `name` inside `node` (a dialog), not one of the screen under it."""
    for child in walk(node):
        if child.getRole() == pyatspi.ROLE_PUSH_BUTTON and child.name == name:
            return child
    return None


def button_for(app, name, description):
    """The push button `name` whose description names its row (several rows share the name)."""
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == name and node.description == description:
            return node
    return None


def type_into(app, name, text):
    """Focuses the text field `name` and types `text` at its end, as a keyboard does."""
    field = find(app, name, [pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY])
    if field is None:
        fail("no text field named %r" % name)
        return None
    field.queryComponent().grabFocus()
    if not wait_until(lambda: field.getState().contains(pyatspi.STATE_FOCUSED)):
        fail("the field %r does not take the focus" % name)
    pyatspi.Registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
    if not wait_until(lambda: field_text(field).endswith(text)):
        fail("typing %r into %r gave %r" % (text, name, field_text(field)))
    return field


def field_text(field):
    text = field.queryText()
    return text.getText(0, text.characterCount)


def expect_message(app, text):
    if find(app, text, [pyatspi.ROLE_ALERT]) is None:
        fail("no message bar %r" % text)


def open_from_drawer(app, entry):
    press(app, "Abrir menú")
    press(app, entry, [pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PUSH_BUTTON])


def products_flow(program, seed, display, work):
    with seeded_program(program, seed, display, work, "products") as app:
        open_from_drawer(app, "Productos")
        press(app, "Agregar producto")
        dialog = find(app, "Nuevo Producto", [pyatspi.ROLE_DIALOG])
        if dialog is None:
            return fail("Productos: the new product dialog did not open")
        type_into(app, "Nombre", "Leche")
        type_into(app, "Precio", "0.95")
        press_node(button_in(dialog, "Agregar"))
        if find(app, "Leche, $0.95", [pyatspi.ROLE_LIST_ITEM]) is None:
            return fail("Productos: the new product is not listed")

        press_node(button_for(app, "Editar producto", "Leche"))
        dialog = find(app, "Editar Producto", [pyatspi.ROLE_DIALOG])
        if dialog is None:
            return fail("Productos: the edit dialog did not open")
        type_into(app, "Nombre", " entera")
        press_node(button_in(dialog, "Guardar"))
        if find(app, "Leche entera, $0.95", [pyatspi.ROLE_LIST_ITEM]) is None:
            return fail("Productos: the edited product is not listed")

        press_node(button_for(app, "Eliminar producto", "Leche entera"))
        if not wait_until(lambda: not any(n.startswith("Leche") for n in names(app, pyatspi.ROLE_LIST_ITEM))):
            fail("Productos: the deleted product is still listed")


def edit_sale_flow(program, seed, display, work):
    with seeded_program(program, seed, display, work, "edit-sale") as app:
        # A press on a line of a card, as on the card itself, opens the sale.
        line = find(app, "Café con leche x1", [pyatspi.ROLE_LABEL])
        if line is None:
            fail("Ventas: no line \"Café con leche x1\" on a sale card")
        else:
            press_node(line)
            if find(app, "Editar Venta", [pyatspi.ROLE_PAGE_TAB]) is None:
                fail("Ventas: pressing a sale card's line did not open the sale")
            press(app, "Volver")
        press_node(starting_with(app, "Venta del 2/3", pyatspi.ROLE_LIST_ITEM))
        check_screen(app, "Editar Venta", ["Volver", "Eliminar venta", "Comentario", "Agregar", "Guardar",
                                           "Fecha de la venta: 2024-03-02. Cambiar fecha"])
        press(app, "Aumentar cantidad de Café con leche")
        if find(app, "Café con leche, cantidad 2", [pyatspi.ROLE_LIST_ITEM]) is None:
            fail("Editar Venta: plus did not raise the quantity")
        press(app, "Quitar Pan de leña")
        if not wait_until(lambda: len(names(app, pyatspi.ROLE_LIST_ITEM)) == 2):
            fail("Editar Venta: the bin did not remove the line")

        press(app, "Agregar")
        dialog = find(app, "Agregar Producto", [pyatspi.ROLE_DIALOG])
        if dialog is None:
            return fail("Editar Venta: the add-product dialog did not open")
        check_screen(dialog, "Agregar Producto", ["Producto", "Disminuir cantidad", "Aumentar cantidad",
                                                  "Cancelar", "Agregar"])
        # The screen behind takes no input, so its own "Agregar" does not show.
        if not wait_until(lambda: names(app, pyatspi.ROLE_PUSH_BUTTON).count("Agregar") == 1):
            fail("Editar Venta: %d buttons \"Agregar\" show with the dialog open" %
                 names(app, pyatspi.ROLE_PUSH_BUTTON).count("Agregar"))
        press(app, "Producto", [pyatspi.ROLE_COMBO_BOX])
        press(app, "Café con leche - $1.80", [pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM])
        press_node(button_in(dialog, "Aumentar cantidad"))
        press_node(button_in(dialog, "Agregar"))
        if not wait_until(lambda: names(app, pyatspi.ROLE_LIST_ITEM)[-1:] == ["Café con leche, cantidad 2"]):
            fail("Editar Venta: no new line of the chosen product: %r" % names(app, pyatspi.ROLE_LIST_ITEM))

        press(app, "Fecha de la venta: 2024-03-02. Cambiar fecha")
        picker = find(app, "Seleccionar fecha", [pyatspi.ROLE_DIALOG])
        if picker is None:
            return fail("Editar Venta: the day picker did not open")
        check_screen(picker, "Seleccionar fecha", ["Cancelar", "Aceptar", "martes, 5 de marzo de 2024"])
        chosen = [n.name for n in walk(picker) if n.getState().contains(pyatspi.STATE_SELECTED)]
        if chosen != ["sábado, 2 de marzo de 2024"]:
            fail("Seleccionar fecha: the days read as selected are %r, not the sale's day" % chosen)
        press(app, "martes, 5 de marzo de 2024")
        chosen = [n.name for n in walk(picker) if n.getState().contains(pyatspi.STATE_SELECTED)]
        if chosen != ["martes, 5 de marzo de 2024"]:
            fail("Seleccionar fecha: after picking 5 March the days read as selected are %r" % chosen)
        press_node(button_in(picker, "Aceptar"))
        if find(app, "Fecha de la venta: 2024-03-05. Cambiar fecha", [pyatspi.ROLE_PUSH_BUTTON]) is None:
            fail("Editar Venta: the picked day is not shown")

        type_into(app, "Comentario", "mesa 4")
        press(app, "Guardar")
        expect_message(app, "Venta actualizada")
        card = starting_with(app, "Venta del 5/3", pyatspi.ROLE_LIST_ITEM)
        if card is None:
            return fail("Ventas: the edited sale is not listed on its new day")
        if card.description != "mesa 4":
            fail("Ventas: the edited sale's comment is %r" % card.description)

        press_node(card)
        press(app, "Eliminar venta")
        dialog = find(app, "Eliminar Venta", [pyatspi.ROLE_DIALOG])
        if dialog is None:
            return fail("Editar Venta: no delete confirmation")
        press_node(button_in(dialog, "Eliminar"))
        expect_message(app, "Venta eliminada")
        if not wait_until(lambda: starting_with(app, "Venta del 1/3", pyatspi.ROLE_LIST_ITEM) is not None and
                          not any(n.startswith("Venta del 5/3") for n in names(app, pyatspi.ROLE_LIST_ITEM))):
            fail("Ventas: the deleted sale is still listed")


def settings_and_news_flow(program, seed, display, work):
    with seeded_program(program, seed, display, work, "settings") as app:
        open_from_drawer(app, "Ajustes")
        check_screen(app, "Ajustes", ["Volver", "Nombre del Negocio", "Seleccionar Imagen de Fondo",
                                      "Guardar Configuración", "Crear Backup (ZIP Completo)",
                                      "Recuperar DB desde ZIP"])
        type_into(app, "Nombre del Negocio", " Norte")
        press(app, "Guardar Configuración")
        expect_message(app, "Configuración guardada exitosamente")
        press(app, "Abrir menú")
        if find(app, "Quilvo Norte") is None:
            fail("Menú: the drawer does not show the saved business name")

        press(app, "Notificaciones", [pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PUSH_BUTTON])
        if find(app, "Novedades", [pyatspi.ROLE_PAGE_TAB]) is None:
            return fail("the news screen did not open")
        if find(app, "No hay novedades aún", timeout=30) is None:
            fail("Novedades: no answer shown without a network")
        check_screen(app, "Novedades", ["Volver"])
        press(app, "Volver")
        if find(app, "Nueva Venta", [pyatspi.ROLE_PUSH_BUTTON]) is None:
            fail("Novedades: the back arrow did not return to the sales screen")


# What the export of the seeded shop holds: every line of both sales.
SEEDED_CSV = "\r\n".join([
    "Fecha,Producto,Cantidad,Precio,Costo,Subtotal,Ganancia",
    "2024-03-01,Pan de leña,2,1.50,0.60,3.00,1.80",
    "2024-03-02,Café con leche,1,1.80,0.40,1.80,1.40",
    "2024-03-02,Pan de leña,1,1.50,0.60,1.50,0.90",
    "2024-03-02,Pan de leña,3,1.50,0.60,4.50,2.70",
])
BOX_FILES = ("products.brimlo", "settings.brimlo", "sales.brimlo")
DATABASE_ENDINGS = (".brimlo", ".lock", ".brimlo_sync", ".meta")
FILE_NAME_FIELD = "Nombre de fichero:"


def bullets(lines):
    return "\n".join("  • " + line for line in lines)


def dialog_text(dialog):
    """The report a dialog reads out: its one static text."""
    texts = [n.name for n in walk(dialog) if n.getRole() == pyatspi.ROLE_LABEL and "\n" in (n.name or "")]
    return texts[0] if len(texts) == 1 else None


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def csv_export_flow(app, documents):
    """"Exportar CSV" writes every sale line and says so, also on a display
    without a file manager to show the file in."""
    path = os.path.join(documents, "ventas_export.csv")
    if os.path.exists(path):
        return fail("the export file exists before the export")
    press(app, "Exportar CSV")
    expect_message(app, "CSV exportado exitosamente")
    if not os.path.exists(path):
        return fail("no ventas_export.csv in the documents directory")
    if read_file(path) != SEEDED_CSV.encode("utf-8"):
        fail("ventas_export.csv holds %r" % read_file(path))
    print("exported: %d bytes" % os.path.getsize(path), flush=True)


def backup_buttons_read(app, enabled):
    """Whether both database buttons read as available (`enabled`) or not."""
    buttons = [find(app, name, [pyatspi.ROLE_PUSH_BUTTON])
               for name in ("Crear Backup (ZIP Completo)", "Recuperar DB desde ZIP")]
    if None in buttons:
        return fail("the settings screen lacks its database buttons")
    if not wait_until(lambda: all(b.getState().contains(pyatspi.STATE_ENABLED) == enabled for b in buttons)):
        fail("the database buttons do not read as %s" % ("enabled" if enabled else "disabled"))


def backup_name_is_recent(name):
    """Whether `name` is the shop's backup file, stamped with the local time of the last minute."""
    prefix, suffix = "Quilvo_backup_", ".zip"
    if not (name.startswith(prefix) and name.endswith(suffix)):
        return False
    try:
        stamp = time.mktime(time.strptime(name[len(prefix):-len(suffix)], "%Y-%m-%d_%H-%M-%S"))
    except ValueError:
        return False
    return 0 <= time.time() - stamp < 60


def backup_flow(app, documents):
    """"Crear Backup" reports the ZIP it wrote, entry by entry; gives its path."""
    press(app, "Crear Backup (ZIP Completo)")
    dialog = find(app, "Backup Creado Exitosamente", [pyatspi.ROLE_DIALOG])
    if dialog is None:
        return fail("no dialog \"Backup Creado Exitosamente\"")
    zips = [n for n in os.listdir(documents) if n.endswith(".zip")]
    if len(zips) != 1 or not backup_name_is_recent(zips[0]):
        fail("the documents directory holds the backups %r" % zips)
        return None
    path = os.path.join(documents, zips[0])
    with zipfile.ZipFile(path) as archive:
        entries = archive.infolist()
        for entry in entries:
            if archive.read(entry) != read_file(os.path.join(documents, entry.filename)):
                fail("the backup's %s differs from the file" % entry.filename)
    taken = sorted(n for n in os.listdir(documents) if n.endswith(DATABASE_ENDINGS))
    if sorted(e.filename for e in entries) != taken:
        fail("the backup holds %r, the directory %r" % ([e.filename for e in entries], taken))
    expected = ("Backup guardado exitosamente:\n\n📁 Ubicación: " + path + "\n📦 Tamaño del ZIP: " +
                "%.1f" % (os.path.getsize(path) / 1024) + " KB\n📄 Archivos incluidos (%d):\n" % len(entries) +
                bullets("%s (%d bytes)" % (e.filename, e.file_size) for e in entries) +
                "\n\n💡 Puedes usar este archivo para restaurar tu base de datos.")
    if dialog_text(dialog) != expected:
        fail("the backup dialog reads %r, not %r" % (dialog_text(dialog), expected))
    press_node(button_in(dialog, "OK"))
    if not wait_until(lambda: not present(app, "Backup Creado Exitosamente")):
        fail("\"OK\" did not close the backup dialog")
    backup_buttons_read(app, True)
    print("backup: %s, %d entries" % (zips[0], len(entries)), flush=True)
    return path


def file_dialog(app):
    dialog = find(app, "Abrir", [pyatspi.ROLE_DIALOG])
    if dialog is None:
        fail("\"Recuperar DB desde ZIP\" opened no file dialog")
    return dialog


def choose_in_file_dialog(app, path):
    """Opens the restore's file dialog and accepts `path` typed into it; gives whether it could."""
    press(app, "Recuperar DB desde ZIP")
    dialog = file_dialog(app)
    if dialog is None:
        return False
    type_into(app, FILE_NAME_FIELD, path)
    press_node(button_in(dialog, "Abrir"))
    return True


def damaged_zip_refused(app, documents):
    """A file that is no ZIP ends the restore in the error dialog, whose "OK" closes it."""
    path = os.path.join(documents, "roto.zip")
    with open(path, "wb") as f:
        f.write(b"no es un zip")
    before = {n: read_file(os.path.join(documents, n)) for n in BOX_FILES}
    if not choose_in_file_dialog(app, path):
        return
    dialog = find(app, "Error en Restauración", [pyatspi.ROLE_DIALOG], timeout=30)
    if dialog is None:
        return fail("a damaged ZIP file gave no dialog \"Error en Restauración\"")
    text = dialog_text(dialog) or ""
    if not (text.startswith("Ocurrió un error durante la restauración:\n\n") and "\n\nStack trace:\n" in text):
        fail("the error dialog reads %r" % text)
    press_node(button_in(dialog, "OK"))
    if not wait_until(lambda: not present(app, "Error en Restauración")):
        fail("\"OK\" did not close the error dialog")
    backup_buttons_read(app, True)
    if {n: read_file(os.path.join(documents, n)) for n in BOX_FILES} != before:
        fail("a damaged ZIP file changed the box files")
    os.remove(path)


def restore_flow(app, documents, backup):
    """A sale deleted after the backup comes back with "Recuperar DB desde
    ZIP": the file dialog is cancelled once, a damaged ZIP file is refused,
    then the backup's path is given; the report reads what was restored; its
    "OK" shows the restored sales."""
    press(app, "Volver")
    deleted = "Venta del 1/3: Pan de leña x2; total $3.00."
    card = find(app, deleted, [pyatspi.ROLE_LIST_ITEM])
    if card is None:
        return fail("no card %r to delete before the restore" % deleted)
    before = sale_cards(app)
    card.queryComponent().grabFocus()
    wait_until(lambda: card.getState().contains(pyatspi.STATE_FOCUSED))
    press_key(DELETE)
    expect_message(app, "Venta eliminada")
    if not wait_until(lambda: deleted not in sale_cards(app)):
        return fail("the sale to be restored was not deleted")
    open_from_drawer(app, "Ajustes")

    press(app, "Recuperar DB desde ZIP")
    dialog = file_dialog(app)
    if dialog is None:
        return
    backup_buttons_read(app, False)
    press_node(button_in(dialog, "Cancelar"))
    if not wait_until(lambda: not present(app, FILE_NAME_FIELD)):
        fail("\"Cancelar\" did not close the file dialog")
    backup_buttons_read(app, True)

    damaged_zip_refused(app, documents)
    box_files = [n for n in BOX_FILES if os.path.exists(os.path.join(documents, n))]
    if not choose_in_file_dialog(app, backup):
        return
    report = find(app, "Restauración Completa", [pyatspi.ROLE_DIALOG], timeout=30)
    if report is None:
        return fail("no dialog \"Restauración Completa\"")
    with zipfile.ZipFile(backup) as archive:
        restored = [e.filename for e in archive.infolist() if e.filename in BOX_FILES and e.file_size > 0]
        for name in restored:
            if read_file(os.path.join(documents, name)) != archive.read(name):
                fail("%s is not the backup's" % name)
    head = ("Detalles de la restauración:\n\n📁 Archivos eliminados: %d\n📦 Archivos extraídos: %d\n"
            "🗃️ Archivos restaurados:\n" % (len(box_files), len(restored)) + bullets(restored) +
            "\n\n📊 Estado de las cajas:\n" + bullets(["products: 2 items", "settings: 0 items", "sales: 2 items"]) +
            "\n\n📋 Archivos finales en directorio:\n")
    # Listed before the boxes reopen: no lock files, and no file yet for a
    # box that the backup did not bring. Folders (that of the automatic
    # copies) are not listed.
    listed = sorted("%s (%d bytes)" % (n, os.path.getsize(os.path.join(documents, n)))
                    for n in os.listdir(documents)
                    if os.path.isfile(os.path.join(documents, n)) and not n.endswith(".lock")
                    and (n not in BOX_FILES or n in restored))
    text = dialog_text(report) or ""
    if not text.startswith(head) or sorted(text[len(head):].split("\n")) != ["  • " + line for line in listed]:
        fail("the restore report reads %r" % text)
    press_node(button_in(report, "OK"))
    if not wait_until(lambda: shown_screen(app) == "Ventas" and sale_cards(app) == before):
        fail("after the restore the sales screen reads %r in %r" % (sale_cards(app), shown_screen(app)))
    print("restored: %s" % ", ".join(restored), flush=True)


def data_flows(program, seed, display, work):
    """The CSV export, the backup and the restore of the seeded shop."""
    with seeded_program(program, seed, display, work, "data") as app:
        documents = documents_of(work, "data")
        csv_export_flow(app, documents)
        open_from_drawer(app, "Ajustes")
        backup = backup_flow(app, documents)
        if backup is not None:
            restore_flow(app, documents, backup)


def span_text(first, last):
    """"del 5 de diciembre de 2026 al 3 de enero de 2027", "del 4 al 10 de marzo de 2024"."""
    start = "%d" % first.day
    if (first.month, first.year) != (last.month, last.year):
        start += " de " + MONTHS[first.month - 1]
    if first.year != last.year:
        start += " de %d" % first.year
    return "del %s al %d de %s de %d" % (start, last.day, MONTHS[last.month - 1], last.year)


def focused(app):
    """The name of the control that holds the keyboard focus (not of the panes around it), or None."""
    panes = (pyatspi.ROLE_PANEL, pyatspi.ROLE_LAYERED_PANE, pyatspi.ROLE_PAGE_TAB)
    for node in walk(app):
        if node.getRole() not in panes and node.getState().contains(pyatspi.STATE_FOCUSED):
            return node.name
    return None


def tab_to(app, name, most=12):
    """Presses Tab until the control `name` has the focus; whether it came."""
    for _ in range(most):
        press_key(TAB)
        if wait_until(lambda: focused(app) is not None, 3) and focused(app) == name:
            return True
    fail("Tab did not reach %r (the focus is on %r)" % (name, focused(app)))
    return False


def table_rows(table):
    """The names of the cells of each row of `table`, shown or scrolled out of view, as a reader's
    browse of the table meets them."""
    return [[cell.name for cell in row if cell.getRole() == pyatspi.ROLE_TABLE_CELL]
            for row in table if row.getRole() == pyatspi.ROLE_TABLE_ROW]


# The sales of --recent-sales: yesterday 18:30 (3 Café con leche at 1.80, cost
# 0.40; 2 Pan de leña at 1.50, cost 0.60), three days ago 1 Pan de leña, and
# 31 days ago 5 Pan de leña, which "30 días" compares with.
REPORT_CARDS = ["Ingresos: $9.90, +32.0 %", "Ganancias: $6.90, +53.3 %", "Margen: 69.7 %, +16.2 %",
                "Ventas: 2, +100.0 %", "Ticket medio: $4.95, -34.0 %", "Unidades: 6, +20.0 %"]


def reports_flow(program, seed, display, work):
    """"Informes" opened from the drawer and read block by block, with
    accessible actions and keys only, against the sales the seed made."""
    with seeded_program(program, seed, display, work, "reports", ["--recent-sales"]) as app:
        open_from_drawer(app, "Informes")
        if not wait_until(lambda: shown_screen(app) == "Informes"):
            return fail("the drawer's \"Informes\" did not open the reports")
        chips = ["Hoy", "7 días", "30 días", "Este mes", "Este año", "Todo", "Personalizado"]
        check_screen(app, "Informes", ["Volver", "Ver como tabla"] + chips)
        chosen = [n.name for n in walk(app) if n.name in chips and n.getState().contains(pyatspi.STATE_CHECKED)]
        if chosen != ["30 días"]:
            fail("Informes: the chips read as chosen are %r, not \"30 días\"" % chosen)

        cards = [n.name for n in walk(app) if n.getRole() == pyatspi.ROLE_LABEL and
                 any(n.name.startswith(c.split(":")[0] + ": ") for c in REPORT_CARDS)]
        if cards != REPORT_CARDS:
            fail("Informes: the cards read %r" % cards)

        today = datetime.date.today()
        yesterday = today - datetime.timedelta(days=1)
        described = ("Ingresos y ganancias por día %s: ingresos $9.90, ganancias $6.90; el día de más ingresos, "
                     "%s, con $8.40." % (span_text(today - datetime.timedelta(days=29), today), spoken_day(yesterday)))
        chart = find(app, "Ingresos y ganancias", [pyatspi.ROLE_CHART])
        if chart is None:
            return fail("Informes: no chart named \"Ingresos y ganancias\"")
        if chart.description != described:
            fail("Informes: the chart is described as %r, not %r" % (chart.description, described))

        table_switch = find(app, "Ver como tabla", [pyatspi.ROLE_CHECK_BOX])
        if table_switch is None:
            return fail("Informes: \"Ver como tabla\" is no switch")
        table_switch.queryComponent().grabFocus()
        if not wait_until(lambda: focused(app) == "Ver como tabla"):
            return fail("\"Ver como tabla\" does not take the focus")
        press_key(SPACE)
        if not wait_until(lambda: table_switch.getState().contains(pyatspi.STATE_CHECKED)):
            fail("\"Ver como tabla\" does not read as on after Space")
        table = find(app, "Ingresos y ganancias, tabla", [pyatspi.ROLE_TABLE])
        if table is None:
            fail("Informes: \"Ver como tabla\" shows no table")
        else:
            rows = table_rows(table)
            if rows[:1] != [["Periodo", "Ingresos", "Ganancias", "Periodo anterior"]] or len(rows) != 31:
                fail("Informes: the table's rows read %r" % rows[:2])
            elif rows[-2] != [spoken_day(yesterday), "$8.40", "$6.00", "$7.50"]:
                fail("Informes: yesterday's row reads %r" % rows[-2])
        press_key(SPACE)
        if not wait_until(lambda: find(app, "Ingresos y ganancias", [pyatspi.ROLE_CHART], 1) is not None):
            fail("Informes: the chart did not come back with the switch off")

        if tab_to(app, "Ingresos y ganancias"):
            press_key(END)
            press_key(LEFT)
            bar = "%s: ingresos $8.40, ganancias $6.00" % spoken_day(yesterday)
            if not wait_until(lambda: find(app, "Ingresos y ganancias", [pyatspi.ROLE_CHART], 1).description == bar):
                fail("Informes: End and Left on the chart describe it as %r, not %r" %
                     (find(app, "Ingresos y ganancias", [pyatspi.ROLE_CHART], 1).description, bar))

        # Tab brings the top ten's switch, then the export button, into view.
        top_ten = find(app, "Productos más vendidos", [pyatspi.ROLE_PANEL])
        if tab_to(app, "Ingresos") and top_ten is not None:
            top = [n.name for n in walk(top_ten) if n.getRole() == pyatspi.ROLE_LIST_ITEM]
            if top != ["Café con leche: $5.40", "Pan de leña: $4.50"]:
                fail("Informes: the top ten reads %r" % top)
        if tab_to(app, "Exportar informe"):
            busiest = "La hora de más ventas: %s de 18 a 19 h" % WEEKDAYS[yesterday.weekday()]
            if find(app, busiest, [pyatspi.ROLE_LABEL]) is None:
                fail("Informes: no line %r under \"¿Cuándo se vende?\"" % busiest)
        print("reports: read the cards, the chart, the table, the top ten and the busiest hour", flush=True)


def error_window_test(program, display, work):
    home = os.path.join(work, "broken")
    documents = os.path.join(home, "Documents")
    os.makedirs(documents)
    with open(os.path.join(documents, "sales.brimlo"), "wb") as f:
        f.write(UNDECODABLE_FRAME)
    proc = subprocess.Popen([program], env=program_env(home, display), stderr=subprocess.PIPE, text=True)
    try:
        app = application(proc.pid)
        check_screen(app, "Error de inicio", ["Cerrar", "No se pudo abrir Quilvo Ventas"])
        texts = " ".join(n.name or "" for n in walk(app))
        for needed in ("sales.brimlo", "brimlo verify", "copia de seguridad"):
            if needed not in texts:
                fail("the error window does not mention %r" % needed)
        press(app, "Cerrar")
        status = proc.wait(15)
        print("error window closed; exit status %d" % status, flush=True)
        if status == 0:
            fail("a failed start-up ended with status 0")
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    stderr = proc.stderr.read()
    if "Start-up failed: Cannot read, unknown typeId: 13" not in stderr:
        fail("no console line for the failed start-up: %r" % stderr)


def main():
    program, seed = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb",):
        if shutil.which(tool) is None:
            print("FAIL: %s is missing (run scripts/install-deps.sh)" % tool)
            return 1
    xvfb, display = start_display()
    os.environ["DISPLAY"] = display
    load_atspi(display)
    work = tempfile.mkdtemp(prefix="quilvo-atspi-")
    try:
        screens_test(program, seed, display, work)
        products_flow(program, seed, display, work)
        edit_sale_flow(program, seed, display, work)
        settings_and_news_flow(program, seed, display, work)
        data_flows(program, seed, display, work)
        reports_flow(program, seed, display, work)
        error_window_test(program, display, work)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("%d failure(s)" % len(failures), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
