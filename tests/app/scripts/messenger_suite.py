# The messenger module suite, run by the client as its main script "system": every method in
# table order with good and bad arguments (an argument that can't be read gives None and does
# nothing), the lists of a client the server has told nothing yet, and the handler held with a
# reference of the messenger's own until it is replaced. Writes "N passed, N failed" to
# messenger-suite.txt and ends with an exception (the client exits 1) when any check failed.
import app
import dbg
import messenger
import sys

SUITE = "messenger"
SUITE_FILE = "messenger-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(messenger, name)(*args)

app.Create("messenger suite", 640, 480, 1)

check_table_order(messenger, ["RemoveFriend", "IsFriendByName", "IsBlockByName", "RemoveBlock", "Destroy",
	"RefreshGuildMember", "SetMessengerHandler"])
check("no constants", [name for name, value in vars(messenger).items() if type(value) == int], [])

class Handler:
	def __init__(self):
		self.events = []
	def OnLogin(self, kind, name):
		self.events.append(("in", kind, name))
	def OnLogout(self, kind, name):
		self.events.append(("out", kind, name))
	def OnRemoveList(self, kind, name):
		self.events.append(("remove", kind, name))
	def OnRemoveAllList(self, kind):
		self.events.append(("removeall", kind))
handler = Handler()
references = sys.getrefcount(handler)

# 0 RemoveFriend: the local list only, and the handler hears it.
check("SetMessengerHandler first", messenger.SetMessengerHandler(handler), None)
check("RemoveFriend", call("RemoveFriend", "Ayse"), None)
check("RemoveFriend told the handler", handler.events, [("remove", 1, "Ayse")])
check("RemoveFriend bytes", call("RemoveFriend", b"Bora"), None)
for args in ((), (5,), (None,)):
	del handler.events[:]
	check("RemoveFriend%r" % (args,), call("RemoveFriend", *args), None)
	check("RemoveFriend%r told nobody" % (args,), handler.events, [])
del handler.events[:]
check("RemoveFriend of a long name", call("RemoveFriend", "x" * 25), None)
check("a long name is skipped", handler.events, [])

# 1 IsFriendByName, 2 IsBlockByName: nobody is known yet.
for name in ("IsFriendByName", "IsBlockByName"):
	check(name, call(name, "Ayse"), 0)
	check(name + " empty", call(name, ""), 0)
	check(name + " missing", call(name), None)
	check(name + " wrong", call(name, 1), None)

# 3 RemoveBlock
del handler.events[:]
check("RemoveBlock", call("RemoveBlock", "Cem"), None)
check("RemoveBlock told the handler", handler.events, [("remove", 3, "Cem")])
check("RemoveBlock missing", call("RemoveBlock"), None)
check("RemoveBlock wrong", call("RemoveBlock", 3.5), None)
check("IsBlockByName after RemoveBlock", call("IsBlockByName", "Cem"), 0)

# 4 Destroy keeps the handler.
check("Destroy", call("Destroy"), None)
check("Destroy with an argument", call("Destroy", 1), None)
check("Destroy keeps the handler", sys.getrefcount(handler), references + 1)
del handler.events[:]
call("RemoveFriend", "Deniz")
check("the handler still hears", handler.events, [("remove", 1, "Deniz")])

# 5 RefreshGuildMember: no guild members, no event.
del handler.events[:]
check("RefreshGuildMember", call("RefreshGuildMember"), None)
check("RefreshGuildMember without members", handler.events, [])

# 6 SetMessengerHandler: held until replaced.
check("the handler is held", sys.getrefcount(handler), references + 1)
check("SetMessengerHandler another", call("SetMessengerHandler", Handler()), None)
check("the first handler is released", sys.getrefcount(handler), references)
check("SetMessengerHandler again", call("SetMessengerHandler", handler), None)
check("SetMessengerHandler missing", call("SetMessengerHandler"), None)
check("a missing argument keeps the handler", sys.getrefcount(handler), references + 1)
check("SetMessengerHandler None", call("SetMessengerHandler", None), None)
check("None releases the handler", sys.getrefcount(handler), references)
del handler.events[:]
call("RemoveFriend", "Ece")
check("no handler, no event", handler.events, [])

class Broken:
	pass
check("SetMessengerHandler without the methods", call("SetMessengerHandler", Broken()), None)
check("RemoveFriend to a handler without the method", call("RemoveFriend", "Fu"), None)
call("SetMessengerHandler", None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

methods = set(name for name in dir(messenger) if callable(getattr(messenger, name)))
finish(methods, 7)
