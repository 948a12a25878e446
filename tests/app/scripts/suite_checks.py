# The checks every client-run module suite shares. The test puts this text in front of the suite,
# which names itself in SUITE and its result file in SUITE_FILE, then ends with finish(...): it
# writes "N passed, N failed" to that file, a line per failure to the error log, and raises (the
# client exits 1) when any check failed.
import dbg

counts = [0, 0]
covered = set()

def check(name, got, expected):
	if got == expected and type(got) == type(expected):
		counts[0] += 1
	else:
		counts[1] += 1
		dbg.TraceError("%s suite: %s: got %r, expected %r" % (SUITE, name, got, expected))

def check_that(name, condition, detail=""):
	check(name + " " + detail, bool(condition), True)

def check_table_order(module, expected):
	# The module's methods in the order of its method table (a module's namespace keeps the order
	# they were added in), against the order the suite writes down: a table that swapped or lost
	# an entry fails here even when every method still works.
	table = [name for name, value in vars(module).items() if type(value).__name__ == "builtin_function_or_method"]
	check("the method table's order", table, list(expected))

def finish(methods, method_count, not_checked_here=frozenset()):
	check("methods of the module", len(methods), method_count)
	check("methods without a check", sorted(methods - covered - not_checked_here), [])
	result = "%d passed, %d failed" % (counts[0], counts[1])
	with open(SUITE_FILE, "w") as out:
		out.write(result + "\n")
	if counts[1]:
		raise RuntimeError("%s suite: %s" % (SUITE, result))
