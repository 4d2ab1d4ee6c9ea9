// The content generators share this library; each generator is a file of its own beside it.
