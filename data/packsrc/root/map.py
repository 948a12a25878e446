# The map of the sample flow: the place where the world and its background load the sample map
# and draw it.
def Open():
	pass

def Close():
	pass
