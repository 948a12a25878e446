# The effects of the sample flow: the place where the effect part starts the sample effects and
# moves them every frame.
def Open():
	pass

def Close():
	pass
