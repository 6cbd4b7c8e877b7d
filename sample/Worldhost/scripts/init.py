# Entry module of the game scripts: the world server imports it once at start-up, after
# every folder below the script root has been put on the module search path.
import engine

VERSION = 1
