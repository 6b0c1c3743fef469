/* never closed
X