# The two commands: `make run` and `make test`. The rest are for working on one part.
.PHONY: run test deps server server-start server-stop client-config build clean

run:
	@scripts/run.sh

test:
	@scripts/test.sh

deps:
	@scripts/install-deps.sh

# The backend in the foreground (Ctrl+C stops it).
server: deps
	@cd server && node src/index.js

server-start: deps
	@scripts/backend.sh start

server-stop:
	@scripts/backend.sh stop

client-config:
	@cd server && node src/print-client-config.js

clean:
	rm -rf build
