# The textTail module suite, run by the client as its main script "system": the 19 methods in
# table order with good and bad arguments, in a client with no character and no ground item (so
# nothing is registered, picked or placed). A missing or wrong argument raises TypeError. Writes
# "N passed, N failed" to texttail-suite.txt and ends with an exception (the client exits 1) when
# any check failed.
import app
import dbg
import textTail

SUITE = "textTail"
SUITE_FILE = "texttail-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(textTail, name)(*args)

def raises(name, *args):
	covered.add(name)
	try:
		getattr(textTail, name)(*args)
	except TypeError:
		return True
	return False

app.Create("textTail suite", 640, 480, 1)

# 0 Clear
check("Clear", call("Clear"), None)
check("Clear with stray arguments", call("Clear", 1, "x"), None)
# 1 SetGuildTitle
check("SetGuildTitle", call("SetGuildTitle", 12, 34), None)
check("SetGuildTitle unchanged", call("SetGuildTitle", 12, 34), None)
check("SetGuildTitle negative ids", call("SetGuildTitle", -1, -5), None)
check("SetGuildTitle one argument", raises("SetGuildTitle", 1), True)
check("SetGuildTitle text", raises("SetGuildTitle", "a", 2), True)
# 2 UpdateAllTextTail, 3 UpdateShowingTextTail, 4 Render: nothing to update or draw
check("UpdateAllTextTail", call("UpdateAllTextTail"), None)
check("UpdateShowingTextTail", call("UpdateShowingTextTail"), None)
check("Render", call("Render"), None)
# 5 ShowCharacterTextTail, 6 ShowItemTextTail
check("ShowCharacterTextTail", call("ShowCharacterTextTail", 5), None)
check("ShowCharacterTextTail -1", call("ShowCharacterTextTail", -1), None)
check("ShowCharacterTextTail no VID", raises("ShowCharacterTextTail"), True)
check("ShowCharacterTextTail text", raises("ShowCharacterTextTail", "5"), True)
check("ShowItemTextTail", call("ShowItemTextTail", 7), None)
check("ShowItemTextTail none", raises("ShowItemTextTail", None), True)
# 7 GetPosition: no tag and no main character
check("GetPosition", call("GetPosition", 5), (0.0, 0.0, 0.0))
check("GetPosition large VID", call("GetPosition", 2 ** 31 - 1), (0.0, 0.0, 0.0))
check("GetPosition no VID", raises("GetPosition"), True)
check("GetPosition list", raises("GetPosition", [1]), True)
# 8 IsChat
check("IsChat", call("IsChat", 5), 0)
check("IsChat -1", call("IsChat", -1), 0)
check("IsChat no VID", raises("IsChat"), True)
# 9 ArrangeTextTail, 10 HideAllTextTail, 11 ShowAllTextTail
check("ArrangeTextTail", call("ArrangeTextTail"), None)
check("HideAllTextTail", call("HideAllTextTail"), None)
check("ShowAllTextTail", call("ShowAllTextTail"), None)
# 12 Pick: no item tail
check("Pick", call("Pick", 100, 100), -1)
check("Pick negative", call("Pick", -5, -5), -1)
check("Pick one argument", raises("Pick", 100), True)
check("Pick text", raises("Pick", "a", "b"), True)
# 13 SelectItemName
check("SelectItemName", call("SelectItemName", 3), None)
check("SelectItemName text", raises("SelectItemName", "3"), True)
# 14 EnablePKTitle
check("EnablePKTitle on", call("EnablePKTitle", 1), None)
check("EnablePKTitle off", call("EnablePKTitle", 0), None)
check("EnablePKTitle none", raises("EnablePKTitle"), True)
# 15 RegisterCharacterTextTail: no character of the VID, nothing is made
check("RegisterCharacterTextTail", call("RegisterCharacterTextTail", 0, 5), None)
check("RegisterCharacterTextTail made nothing", call("GetPosition", 5), (0.0, 0.0, 0.0))
check("RegisterCharacterTextTail one argument", raises("RegisterCharacterTextTail", 0), True)
# 16 RegisterChatTail, 17 RegisterInfoTail: no character, no chat tail
check("RegisterChatTail", call("RegisterChatTail", 5, "merhaba"), None)
check("RegisterChatTail made nothing", call("IsChat", 5), 0)
check("RegisterChatTail bytes", call("RegisterChatTail", 5, b"\xfc\xe7"), None)
check("RegisterChatTail number text", raises("RegisterChatTail", 5, 6), True)
check("RegisterInfoTail", call("RegisterInfoTail", 5, "bilgi"), None)
check("RegisterInfoTail made nothing", call("IsChat", 5), 0)
check("RegisterInfoTail no text", raises("RegisterInfoTail", 5), True)
# 18 AttachTitle
check("AttachTitle", call("AttachTitle", 5, "Kahraman", 1.0, 0.5, 0.0), None)
check("AttachTitle integer colour", call("AttachTitle", 5, "Kahraman", 1, 0, 0), None)
check("AttachTitle short", raises("AttachTitle", 5, "Kahraman", 1.0, 0.5), True)
check("AttachTitle text colour", raises("AttachTitle", 5, "Kahraman", "r", 0.5, 0.0), True)

# A whole frame in the scripts' order, twice.
for i in range(2):
	call("HideAllTextTail")
	call("UpdateAllTextTail")
	call("UpdateShowingTextTail")
	call("ArrangeTextTail")
	call("Render")
check("Pick after frames", call("Pick", 0, 0), -1)

names = [name for name in dir(textTail) if not name.startswith("__")]
check("no constants", [name for name in names if name.isupper()], [])

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"Clear", "SetGuildTitle", "UpdateAllTextTail", "UpdateShowingTextTail", "Render",
	"ShowCharacterTextTail", "ShowItemTextTail", "GetPosition", "IsChat", "ArrangeTextTail",
	"HideAllTextTail", "ShowAllTextTail", "Pick", "SelectItemName", "EnablePKTitle",
	"RegisterCharacterTextTail", "RegisterChatTail", "RegisterInfoTail", "AttachTitle"
]
check_table_order(textTail, TABLE_ORDER)
methods = set(name for name in dir(textTail) if callable(getattr(textTail, name)))
finish(methods, 19)
