# The music of the sample flow: the place where the sound part plays the title music at the music
# volume of the settings and fades it out at the end.
def Open():
	pass

def Close():
	pass
