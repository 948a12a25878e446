# The safebox module suite, run by the client as its main script "system" before the server opens
# either box: every method in table order with good and bad arguments. With no slot, every slot is
# a bad one: the plain getters give None, the pairs (0, 0) and the change-look getters 0; a missing
# or mistyped argument raises the type error for the plain getters and gives None for the others.
# Writes "N passed, N failed" to safebox-suite.txt and ends with an exception (the client exits 1)
# when any check failed.
import app
import safebox

SUITE = "safebox"
SUITE_FILE = "safebox-suite.txt"
BAD = [(), ("1",), (None,), ([0],)]

def call(name, *args):
	covered.add(name)
	return getattr(safebox, name)(*args)

def raises_type_error(name, args):
	try:
		getattr(safebox, name)(*args)
	except TypeError as e:
		return str(e)
	return None

app.Create("safebox suite", 320, 240, 1)

def plain(name, good_args):
	for args in good_args:
		check("%s%r with no slot" % (name, args), call(name, *args), None)
	for args in BAD + [good_args[0][:1] + ("x",)] if len(good_args[0]) > 1 else BAD:
		check("%s%r raises" % (name, args), raises_type_error(name, args), "bad argument type for built-in operation")

def pair(name):
	for args in ((0, 0), (14, 6), (0, 7), (-1, 0)):
		check("%s%r with no slot" % (name, args), call(name, *args), (0, 0))
	for args in BAD + [(0,), (0, "1")]:
		check("%s%r" % (name, args), call(name, *args), None)

check("GetCurrentSafeboxSize", call("GetCurrentSafeboxSize"), 0)
plain("GetItemID", [(0,), (15,), (-1,), (65535,)])
plain("GetItemCount", [(0,)])
plain("GetItemFlags", [(0,)])
plain("GetItemRuvakSocket", [(0, 0), (0, 3)])
plain("GetItemRuvakSocket_ex", [(0, 2)])
pair("GetItemAttribute")
pair("GetItemBlood")
check("GetMoney", call("GetMoney"), 0)
plain("GetMallItemID", [(0,), (1274,)])
plain("GetMallItemCount", [(0,)])
plain("GetMallItemRuvakSocket", [(0, 0)])
plain("GetMallItemRuvakSocket_ex", [(0, 0)])
pair("GetMallItemAttribute")
pair("GetMallItemBlood")
check("GetMallSize", call("GetMallSize"), 0)
for name in ("GetItemChangeLookVnum", "GetMallItemChangeLookVnum"):
	check(name + " with no slot", call(name, 0), 0)
	for args in BAD:
		check("%s%r" % (name, args), call(name, *args), None)
plain("GetItemBind", [(0,)])
plain("GetMallItemBind", [(0,)])

CONSTANTS = {"SAFEBOX_SLOT_X_COUNT": 5, "SAFEBOX_SLOT_Y_COUNT": 9, "SAFEBOX_PAGE_SIZE": 45}
for name, value in CONSTANTS.items():
	check("constant " + name, getattr(safebox, name, None), value)
check("names of the constants", sorted(n for n in dir(safebox) if n.isupper()), sorted(CONSTANTS))

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

TABLE_ORDER = [
	"GetCurrentSafeboxSize", "GetItemID", "GetItemCount", "GetItemFlags", "GetItemRuvakSocket",
	"GetItemRuvakSocket_ex", "GetItemAttribute", "GetItemBlood", "GetMoney", "GetMallItemID", "GetMallItemCount",
	"GetMallItemRuvakSocket", "GetMallItemRuvakSocket_ex", "GetMallItemAttribute", "GetMallItemBlood",
	"GetMallSize", "GetItemChangeLookVnum", "GetMallItemChangeLookVnum", "GetItemBind", "GetMallItemBind",
]
check_table_order(safebox, TABLE_ORDER)
methods = set(name for name in dir(safebox) if callable(getattr(safebox, name)))
finish(methods, 20)
