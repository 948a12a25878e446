# The cube_renewal module suite, run by the client as its main script "system": every method in
# table order with good and bad arguments (an argument that can't be read gives None, never an
# error), GetDates' 38 values of an empty list, the handler held with a reference of its own, and
# the requests with no connection (they go nowhere). Writes "N passed, N failed" to
# cube_renewal-suite.txt and ends with an exception (the client exits 1) when any check failed.
import app
import cube_renewal
import dbg
import sys

SUITE = "cube_renewal"
SUITE_FILE = "cube_renewal-suite.txt"
EMPTY = tuple([0] * 35 + ["None", 0, 0])

def call(name, *args):
	covered.add(name)
	return getattr(cube_renewal, name)(*args)

app.Create("cube suite", 640, 480, 1)

check_table_order(cube_renewal, ["CountDates", "GetDates", "SetCubeRenewalHandler", "CubeRenewalMakeItem", "CubeRenewalClose"])
check("no constants", [name for name, value in vars(cube_renewal).items() if type(value) == int], [])

check("CountDates empty", call("CountDates"), 0)
check("CountDates with an argument", call("CountDates", 5), 0)
for index in (0, -1, 1, 2 ** 31 - 1):
	dates = call("GetDates", index)
	check("GetDates(%d) shape" % index, dates, EMPTY)
	check("GetDates(%d) length" % index, len(dates), 38)
for args in ((), ("0",), (None,), ([0],)):
	check("GetDates%r" % (args,), call("GetDates", *args), None)

class Handler:
	def __init__(self):
		self.loads = 0
	def BINARY_CUBE_RENEWAL_LOADING(self):
		self.loads += 1
handler = Handler()
references = sys.getrefcount(handler)
check("SetCubeRenewalHandler", call("SetCubeRenewalHandler", handler), None)
check("the handler is held", sys.getrefcount(handler), references + 1)
check("SetCubeRenewalHandler another", call("SetCubeRenewalHandler", Handler()), None)
check("the first handler is released", sys.getrefcount(handler), references)
check("SetCubeRenewalHandler None", call("SetCubeRenewalHandler", None), None)
check("SetCubeRenewalHandler bad", call("SetCubeRenewalHandler"), None)

check("CubeRenewalMakeItem", call("CubeRenewalMakeItem", 1, 2, 3), None)
check("CubeRenewalMakeItem short", call("CubeRenewalMakeItem", 1, 2), None)
check("CubeRenewalMakeItem bad", call("CubeRenewalMakeItem", 1, "2", 3), None)
check("CubeRenewalClose", call("CubeRenewalClose"), None)

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

methods = set(name for name in dir(cube_renewal) if callable(getattr(cube_renewal, name)))
finish(methods, 5)
