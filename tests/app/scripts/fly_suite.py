# The fly module suite, run by the client as its main script "system": both methods, with and
# without stray arguments (they take none and ignore any), and nothing else in the module. Writes
# "N passed, N failed" to fly-suite.txt and ends with an exception (the client exits 1) when any
# check failed.
import app
import dbg
import effect
import fly

SUITE = "fly"
SUITE_FILE = "fly-suite.txt"

def call(name, *args):
	covered.add(name)
	return getattr(fly, name)(*args)

app.Create("fly suite", 640, 480, 1)

# A launch recipe from the effect module reaches the flying manager; nothing is in flight.
check("RegisterIndexedFlyData", effect.RegisterIndexedFlyData(1, effect.INDEX_FLY_TYPE_NORMAL, "arrow.msf"), None)

for i in range(3):
	check("Update %d" % i, call("Update"), None)
	check("Render %d" % i, call("Render"), None)
check("Update with stray arguments", call("Update", 1, "x", None), None)
check("Render with stray arguments", call("Render", 2.5), None)
check("Update with a keyword-free tuple", call("Update", *range(10)), None)

names = sorted(name for name in dir(fly) if not name.startswith("__"))
check("names of the module", names, ["Render", "Update"])

if app.IsFileExist("inject-failure.txt"):
	check("the injected failure", 1, 2)

# The method table in the order the module is specified with.
TABLE_ORDER = [
	"Update", "Render"
]
check_table_order(fly, TABLE_ORDER)
methods = set(name for name in dir(fly) if callable(getattr(fly, name)))
finish(methods, 2)
